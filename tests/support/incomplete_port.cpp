// A port library that lacks PortNetList: liblqrx must refuse to use it.
extern "C" {
__attribute__((visibility("default"))) int PortOpen(int, const char*, int, int, int, int, int, int, int, int) { return 0; }
__attribute__((visibility("default"))) void PortClose(void) {}
__attribute__((visibility("default"))) int PortWrite(unsigned short, unsigned int length, const unsigned char*, int) {
    return static_cast<int>(length);
}
}
