// An object of the calling thread's own: made when the thread first asks for
// it and destroyed when the thread ends.
//
//     std::u16string& text = platform::ThreadOwn<std::u16string, struct ConvertedText>();
//
// The tag makes each use a variable of its own. On POSIX this is a plain
// thread_local. On Windows the MinGW runtime may free a thread's thread_local
// storage before it runs the destructors of the objects in it, so the
// object lives on the heap instead, found through a fiber-local slot whose
// callback destroys it when the thread ends (and every thread's when the
// library is unloaded).
#pragma once

namespace lqrx::platform {

#if defined(_WIN32)
class ThreadSlot {
public:
    using Release = void(__stdcall*)(void* object);
    explicit ThreadSlot(Release release);
    ~ThreadSlot();
    ThreadSlot(const ThreadSlot&) = delete;
    ThreadSlot& operator=(const ThreadSlot&) = delete;
    // The calling thread's object; null before it has one.
    void* Get() const;
    void Set(void* object) const;

private:
    unsigned long index_;
};

template <typename T>
void __stdcall DestroyThreadObject(void* object) {
    delete static_cast<T*>(object);
}
#endif

template <typename T, typename Tag>
T& ThreadOwn() {
#if defined(_WIN32)
    static const ThreadSlot slot(&DestroyThreadObject<T>);
    if (void* object = slot.Get()) return *static_cast<T*>(object);
    T* made = new T();
    slot.Set(made);
    return *made;
#else
    thread_local T object;
    return object;
#endif
}

}  // namespace lqrx::platform
