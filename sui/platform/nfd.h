#pragma once

// Modal open, save and folder dialogs behind a small C interface. Paths come back as UTF-8 in
// malloc'd buffers, so callers never see toolkit objects.

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef char nfdchar_t;

typedef struct {
    nfdchar_t* buf;    // every path, each NUL-terminated, one after another
    size_t* indices;   // byte offset of each path in buf
    size_t count;
} nfdpathset_t;

typedef nfdpathset_t NFD_PathSet;

typedef enum {
    NFD_ERROR = 0,
    NFD_OKAY = 1,
    NFD_CANCEL = 2,
} nfdresult_t;

typedef nfdresult_t NFD_Result;

#ifdef __cplusplus
#define NFD_DEFAULT_NULL = nullptr
#else
#define NFD_DEFAULT_NULL
#endif

// The filter list holds extensions without dots: ',' separates the extensions of one format and
// ';' separates formats. A null or empty list means no filter.
nfdresult_t NFD_OpenDialog(const nfdchar_t* filterList, const nfdchar_t* defaultPath, nfdchar_t** outPath);
// formatNames: as for the save dialog; the first names the filter of all the listed extensions
// when the list's first format holds them all.
nfdresult_t NFD_OpenDialogMultiple(const nfdchar_t* filterList, const nfdchar_t* defaultPath,
                                   nfdpathset_t* outPaths, const char* title NFD_DEFAULT_NULL,
                                   const nfdchar_t* formatNames NFD_DEFAULT_NULL);
// formatNames: display names separated by ';', one per format of the filter list.
nfdresult_t NFD_SaveDialog(const nfdchar_t* filterList, const nfdchar_t* defaultPath, nfdchar_t** outPath,
                           void* unused NFD_DEFAULT_NULL, const nfdchar_t* formatNames NFD_DEFAULT_NULL);
// The same, with a file name filled in (defaultName, without a folder) in the folder defaultPath.
nfdresult_t NFD_SaveDialogNamed(const nfdchar_t* filterList, const nfdchar_t* defaultPath, const nfdchar_t* defaultName,
                                nfdchar_t** outPath, const nfdchar_t* formatNames NFD_DEFAULT_NULL);
nfdresult_t NFD_PickFolder(const nfdchar_t* defaultPath, nfdchar_t** outPath);

const char* NFD_GetError(void);
size_t NFD_PathSet_GetCount(const nfdpathset_t* pathSet);
nfdchar_t* NFD_PathSet_GetPath(const nfdpathset_t* pathSet, size_t index);
void NFD_PathSet_Free(nfdpathset_t* pathSet);

void* NFDi_Malloc(size_t bytes);
void NFDi_Free(void* ptr);
void NFDi_SetError(const char* msg);
int NFDi_SafeStrncpy(char* dst, const char* src, size_t maxCopy);
int NFDi_UTF8_Strlen(const nfdchar_t* str);
int NFDi_IsFilterSegmentChar(int ch);

#undef NFD_DEFAULT_NULL

#ifdef __cplusplus
}
#endif
