// Face choice through fontconfig: the face of a request, and the fallback
// faces for characters it lacks.
#include <fontconfig/fontconfig.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/posix/text_fonts.h"
#include "platform/text_layer.h"

namespace lqrx::text {

namespace {

// Turns a family name, weight and slant into one font file through fontconfig, and finds other
// files for characters that file lacks. ChooseFace matches once per request and keeps the result,
// with its pattern, in the calling thread's cache. FallbackFont sorts that pattern into a
// candidate list at the first missing character, walks the list and takes sized fonts from
// CachedFont. The caches are per thread, while the look-up counter and the lock are shared by the
// whole process.
std::atomic<long> g_fontconfig_lookups{0};

// fontconfig's configuration is the process's; its look-ups are made one at
// a time. What they return (the patterns and font sets of a thread's cache)
// is read by that thread alone.
std::mutex g_fontconfig_lock;

// The string fontconfig hands out belongs to the pattern, so it is copied before the pattern can
// be destroyed. A missing property gives an empty string, which for a file means no usable face.
std::string PatternString(FcPattern* p, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(p, object, 0, &value) == FcResultMatch && value)
        return reinterpret_cast<const char*>(value);
    return {};
}

}  // namespace

std::string CacheNumber(long long value) {
    char digits[24];
    int n = 0;
    // Negating in unsigned arithmetic keeps the lowest long long defined, where -value would
    // overflow. Its magnitude has 19 digits, so the buffer suffices.
    unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    // Digits come out lowest first and are read back in reverse: -305 stores 5, 0, 3 and yields
    // "-305". The body runs once even for 0, which gives "0".
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    std::string out = value < 0 ? "-" : "";
    while (n) out.push_back(digits[--n]);
    return out;
}

FaceChoice::~FaceChoice() {
    // Choices made for fallback faces hold neither pointer and skip the lock. The mutex is not
    // recursive, so a choice that holds one must not be destroyed while this thread has the lock.
    if (!fallbacks && !pattern) return;
    const std::lock_guard<std::mutex> hold(g_fontconfig_lock);
    if (fallbacks) FcFontSetDestroy(fallbacks);
    if (pattern) FcPatternDestroy(pattern);
}

// Each step is skipped once done and tried again after a failure, so this can be called before
// every open.
bool EnsureLibraries() {
    Library& libraries = Libraries();
    if (!libraries.ft && FT_Init_FreeType(&libraries.ft) != 0) {
        libraries.ft = nullptr;
        return false;
    }
    if (!libraries.fc_ready) {
        const std::lock_guard<std::mutex> hold(g_fontconfig_lock);
        libraries.fc_ready = FcInit() == FcTrue;
    }
    if (!libraries.buffer) libraries.buffer = hb_buffer_create();
    return libraries.fc_ready;
}

FaceChoice* ChooseFace(const char* name, int weight, bool italic) {
    std::string key = name;
    key += '\x1f';
    key += CacheNumber(weight);
    key += italic ? "\x1fi" : "\x1fr";
    Library& libraries = Libraries();
    auto found = libraries.choices.find(key);
    if (found != libraries.choices.end()) return found->second.get();

    g_fontconfig_lookups.fetch_add(1, std::memory_order_relaxed);
    auto choice = std::make_unique<FaceChoice>();
    // Declared after `choice`, so an exception releases the lock before the destructor of `choice`
    // takes it again.
    const std::lock_guard<std::mutex> hold(g_fontconfig_lock);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name));
    FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must precede FcFontMatch. The prepared pattern is kept, since FcFontSort
    // needs it in the same state.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);

    choice->pattern = pattern;
    if (match) {
        choice->file = PatternString(match, FC_FILE);
        choice->family = PatternString(match, FC_FAMILY);
        int index = 0;
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) choice->index = index;
        double found_weight = FC_WEIGHT_REGULAR;
        FcPatternGetDouble(match, FC_WEIGHT, 0, &found_weight);
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        // A family without a face of the weight or slant asked for gets
        // them synthetically, as the reference platform does.
        // fontconfig's own rules say so in the match (embolden, a shear
        // matrix), and report the weight and slant asked for then.
        FcBool embolden = FcFalse;
        FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
        FcMatrix* shear = nullptr;
        const bool sheared = FcPatternGetMatrix(match, FC_MATRIX, 0, &shear) == FcResultMatch && shear &&
                             shear->xy != 0;
        // A request for 700 that finds 400 is 300 short and is emboldened; 600 against 500 is only
        // 100 short and stays as drawn.
        choice->embolden = embolden == FcTrue || weight - FcWeightToOpenTypeDouble(found_weight) >= 200;
        choice->oblique = italic && (slant == FC_SLANT_ROMAN || sheared);
        FcPatternDestroy(match);
    }
    FaceChoice* raw = choice.get();
    libraries.choices.emplace(std::move(key), std::move(choice));
    return raw;
}

// The face of the fallback list that has `code`, at the size of `font`.
Font* FallbackFont(Font& font, char32_t code) {
    // A null result is stored too, so a character no face has is searched for once per font.
    auto known = font.fallback_for_.find(code);
    if (known != font.fallback_for_.end()) return known->second;
    Font* chosen = nullptr;
    FaceChoice* request = font.choice_;
    if (request && request->pattern) {
        if (!request->fallbacks) {
            g_fontconfig_lookups.fetch_add(1, std::memory_order_relaxed);
            FcResult result = FcResultNoMatch;
            const std::lock_guard<std::mutex> hold(g_fontconfig_lock);
            // Trimming (FcTrue) drops faces that add no characters to those before them, which
            // shortens the walk below.
            request->fallbacks = FcFontSort(nullptr, request->pattern, FcTrue, nullptr, &result);
        }
        FcFontSet* set = request->fallbacks;
        for (int i = 0; set && i < set->nfont && !chosen; ++i) {
            FcCharSet* chars = nullptr;
            if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &chars) != FcResultMatch ||
                !FcCharSetHasChar(chars, code))
                continue;
            std::string file = PatternString(set->fonts[i], FC_FILE);
            int index = 0;
            FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
            // The requested face itself has already failed for this character.
            if (file.empty() || (file == request->file && index == request->index)) continue;
            // A pseudo request for the fallback face, kept with the others.
            std::string key = "\x1e" + file + '\x1f' + CacheNumber(index) + (request->embolden ? "b" : "-") +
                              (request->oblique ? "i" : "-");
            // The map owns the choice through a pointer, so the address the sized font keeps
            // survives a rehash.
            auto& slot = Libraries().choices[key];
            if (!slot) {
                slot = std::make_unique<FaceChoice>();
                slot->file = file;
                slot->index = index;
                slot->family = PatternString(set->fonts[i], FC_FAMILY);
                slot->embolden = request->embolden;
                slot->oblique = request->oblique;
            }
            chosen = CachedFont(*slot, static_cast<double>(font.x_ppem26_) / 64.0,
                                static_cast<double>(font.y_ppem26_) / 64.0, 0, 0, 0);
            // The charset may promise a character the opened face does not map; clearing `chosen`
            // lets the loop go on to the next candidate.
            if (chosen && FT_Get_Char_Index(chosen->face_, code) == 0) chosen = nullptr;
        }
    }
    font.fallback_for_.emplace(code, chosen);
    return chosen;
}

namespace testing {
long FontconfigLookups() { return g_fontconfig_lookups.load(std::memory_order_relaxed); }
}  // namespace testing

}  // namespace lqrx::text
