/*
 * lqrx_preview.h - the virtual printer as a shared library (liblqrx-preview.so)
 * for hosts that cannot link C++: a whole LQRX stream in, one PNG per printed
 * label out, with what the printer did not understand. The Python package's
 * preview uses it through ctypes.
 */
#ifndef LQRX_PREVIEW_H
#define LQRX_PREVIEW_H

#include <stddef.h>

#define LQRX_PREVIEW_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* What a stream printed: its pictures and notes. */
typedef struct LqrxPreview LqrxPreview;

/* Limits of LqrxPreviewRender's arguments. */
enum LqrxPreviewLimit {
    LQRX_PREVIEW_MAX_WIDTH = 16384,     /* label width in dots */
    LQRX_PREVIEW_MAX_PICTURES = 10000   /* pictures of one stream */
};

/* Reads length bytes of an LQRX stream (bytes may be null when length is 0)
   as lqrx-render reads a file: dpi 203 or 300, width the label width in dots
   (0: four inches, else 1..LQRX_PREVIEW_MAX_WIDTH), and draws every copy of
   every label, at most max_pictures (1..LQRX_PREVIEW_MAX_PICTURES) in all;
   the copies beyond are counted in the notes. Null for an argument out of
   range or when memory runs out; otherwise the caller frees the result with
   LqrxPreviewFree. */
LQRX_PREVIEW_API LqrxPreview* LqrxPreviewRender(const unsigned char* bytes, size_t length, int dpi, int width,
                                                int max_pictures);

/* The number of pictures drawn. */
LQRX_PREVIEW_API int LqrxPreviewCount(const LqrxPreview* preview);

/* The PNG file of picture index (0 first; one bit a pixel, with the
   resolution and the picture's own notes as Comment texts) and its length
   through *length; null for an index out of range. Valid until
   LqrxPreviewFree. */
LQRX_PREVIEW_API const unsigned char* LqrxPreviewPng(const LqrxPreview* preview, int index, size_t* length);

/* What the printer did not understand or did not draw, one note a line
   ("offset N: what"), "" when it understood everything. Valid until
   LqrxPreviewFree. */
LQRX_PREVIEW_API const char* LqrxPreviewNotes(const LqrxPreview* preview);

/* lqrx-render's exit status for the same stream: 0 every byte understood
   and every label drawn, 3 bytes not understood, 4 the stream ended inside a
   record, 5 no label drawn or copies left out. */
LQRX_PREVIEW_API int LqrxPreviewStatus(const LqrxPreview* preview);

/* Releases what LqrxPreviewRender returned; null does nothing. */
LQRX_PREVIEW_API void LqrxPreviewFree(LqrxPreview* preview);

#ifdef __cplusplus
}
#endif

#endif /* LQRX_PREVIEW_H */
