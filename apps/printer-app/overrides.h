// Page overrides: a job's "overrides" collections, each naming documents and
// pages and the choices they are printed with instead of the job's own.
// A page is one label, so what a label can take differently from the labels
// beside it can be overridden: its darkness, its reduction to one bit (print
// content and quality) and its copies (the label quantity).
//
// The collection comes from the client: every member is checked, every
// count bounded, and one that cannot be honoured refuses the job.
#pragma once

#include <cups/ipp.h>

#include <cstring>
#include <string>
#include <vector>

#include "lqrx.h"

namespace lqrxapp {

inline constexpr int kMaxOverrides = 100;       // collections of one job
inline constexpr int kMaxOverrideRanges = 100;  // ranges of one pages or document-numbers

// What overrides-supported lists: the members read below. Clients name the
// documents "document-numbers" or "document-number"; both are taken.
inline constexpr const char* kOverridesSupported[] = {"document-number", "document-numbers", "pages", "copies",
                                                      "print-content-optimize", "print-darkness", "print-quality"};

// print-content-optimize's keywords, in the order of PAPPL's content bits
// (auto 1, graphic 2, photo 4, text 8, text-and-graphic 16).
inline constexpr const char* kContentKeywords[] = {"auto", "graphic", "photo", "text", "text-and-graphic"};

struct PageRange {
    int first, last;
};

// What a page is printed with. 0 in an override: not overridden.
struct PageChoices {
    int darkness = 0;  // print-darkness, -100 to 100 (0 is a value here too: see has_darkness)
    bool has_darkness = false;
    unsigned content = 0;  // PAPPL's content bit
    int quality = 0;       // print-quality 3 to 5
    int copies = 0;
};

struct Override {
    std::vector<PageRange> documents;  // none: every document
    std::vector<PageRange> pages;      // none: every page
    PageChoices choices;
};

namespace overrides_detail {

inline bool InRanges(const std::vector<PageRange>& ranges, int n) {
    if (ranges.empty()) return true;
    for (const PageRange& r : ranges)
        if (n >= r.first && n <= r.last) return true;
    return false;
}

inline bool RangesMeet(const std::vector<PageRange>& a, const std::vector<PageRange>& b) {
    if (a.empty() || b.empty()) return true;
    for (const PageRange& x : a)
        for (const PageRange& y : b)
            if (x.first <= y.last && y.first <= x.last) return true;
    return false;
}

inline std::string ReadRanges(ipp_attribute_t* member, const char* name, std::vector<PageRange>& ranges) {
    const int count = ippGetCount(member);
    if (ippGetValueTag(member) != IPP_TAG_RANGE || count < 1 || count > kMaxOverrideRanges)
        return std::string(name) + " must be 1 to " + std::to_string(kMaxOverrideRanges) + " ranges";
    for (int i = 0; i < count; ++i) {
        int last = 0;
        const int first = ippGetRange(member, i, &last);
        if (first < 1 || last < first) return std::string(name) + " has a range that is empty or starts before 1";
        ranges.push_back({first, last});
    }
    return "";
}

inline bool OneInteger(ipp_attribute_t* member, ipp_tag_t tag, int low, int high, int& value) {
    if (ippGetValueTag(member) != tag || ippGetCount(member) != 1) return false;
    value = ippGetInteger(member, 0);
    return value >= low && value <= high;
}

inline std::string ReadOne(ipp_t* collection, Override& entry) {
    bool any_choice = false;
    for (ipp_attribute_t* member = ippFirstAttribute(collection); member != nullptr;
         member = ippNextAttribute(collection)) {
        const char* name = ippGetName(member);
        if (name == nullptr) continue;  // a separator
        std::string why;
        if (!std::strcmp(name, "pages")) {
            if (!entry.pages.empty()) return "pages is given twice";
            why = ReadRanges(member, name, entry.pages);
        } else if (!std::strcmp(name, "document-numbers") || !std::strcmp(name, "document-number")) {
            if (!entry.documents.empty()) return "document-numbers is given twice";
            why = ReadRanges(member, name, entry.documents);
        } else if (!std::strcmp(name, "print-darkness")) {
            if (!OneInteger(member, IPP_TAG_INTEGER, -100, 100, entry.choices.darkness))
                return "print-darkness must be one integer from -100 to 100";
            entry.choices.has_darkness = any_choice = true;
        } else if (!std::strcmp(name, "print-quality")) {
            if (!OneInteger(member, IPP_TAG_ENUM, IPP_QUALITY_DRAFT, IPP_QUALITY_HIGH, entry.choices.quality))
                return "print-quality must be one of draft, normal and high";
            any_choice = true;
        } else if (!std::strcmp(name, "copies")) {
            if (!OneInteger(member, IPP_TAG_INTEGER, 1, LQRX_MAX_COPIES, entry.choices.copies))
                return "copies must be one integer from 1 to " + std::to_string(LQRX_MAX_COPIES);
            any_choice = true;
        } else if (!std::strcmp(name, "print-content-optimize")) {
            const char* keyword = ippGetCount(member) == 1 && ippGetValueTag(member) == IPP_TAG_KEYWORD
                                      ? ippGetString(member, 0, nullptr)
                                      : nullptr;
            for (unsigned i = 0; keyword != nullptr && i < sizeof kContentKeywords / sizeof *kContentKeywords; ++i)
                if (!std::strcmp(keyword, kContentKeywords[i])) entry.choices.content = 1u << i;
            if (entry.choices.content == 0) return "print-content-optimize must be one keyword the printer supports";
            any_choice = true;
        } else {
            return std::string(name) + " cannot be overridden";
        }
        if (!why.empty()) return why;
    }
    if (entry.pages.empty() && entry.documents.empty()) return "an override names neither pages nor documents";
    if (!any_choice) return "an override changes nothing";
    return "";
}

}  // namespace overrides_detail

// The job's overrides (null: none) into list: "" when they are taken, else
// what is wrong with them. Two overrides that hold for the same page of the
// same document are refused: which of them counts would be a guess.
inline std::string ReadOverrides(ipp_attribute_t* attr, std::vector<Override>& list) {
    list.clear();
    if (attr == nullptr) return "";
    const int count = ippGetCount(attr);
    if (ippGetValueTag(attr) != IPP_TAG_BEGIN_COLLECTION || count < 1 || count > kMaxOverrides)
        return "overrides must be 1 to " + std::to_string(kMaxOverrides) + " collections";
    for (int i = 0; i < count; ++i) {
        Override entry;
        ipp_t* collection = ippGetCollection(attr, i);
        std::string why = collection != nullptr ? overrides_detail::ReadOne(collection, entry) : "an override is empty";
        if (!why.empty()) {
            list.clear();
            return "override " + std::to_string(i + 1) + ": " + why;
        }
        for (std::size_t j = 0; j < list.size(); ++j)
            if (overrides_detail::RangesMeet(list[j].documents, entry.documents) &&
                overrides_detail::RangesMeet(list[j].pages, entry.pages)) {
                list.clear();
                return "overrides " + std::to_string(j + 1) + " and " + std::to_string(i + 1) + " hold for the same pages";
            }
        list.push_back(std::move(entry));
    }
    return "";
}

// The choices of the page (document and page counted from 1): the job's,
// with what the override holding for the page changes.
inline PageChoices ChoicesFor(const std::vector<Override>& list, int document, int page, PageChoices job) {
    for (const Override& entry : list) {
        if (!overrides_detail::InRanges(entry.documents, document) || !overrides_detail::InRanges(entry.pages, page))
            continue;
        const PageChoices& c = entry.choices;
        if (c.has_darkness) job.darkness = c.darkness, job.has_darkness = true;
        if (c.content != 0) job.content = c.content;
        if (c.quality != 0) job.quality = c.quality;
        if (c.copies != 0) job.copies = c.copies;
        break;
    }
    return job;
}

}  // namespace lqrxapp
