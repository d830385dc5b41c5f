/*
 * qxres: localized user-interface strings for the applications of one
 * product family.
 *
 * A host names a resource folder (or relies on the installed one), selects a
 * resource type and a language with SetResourceInfo, and asks for strings by
 * key. It can also read one key of any language's file directly
 * (GetResourceEX) and recognise a text whatever language produced it
 * (StrStrAllLang, WcscmpAllLang and their EX forms).
 *
 * This header is valid C (C99 and later) and C++.
 *
 * Strings: NUL-terminated UTF-16. Counts and capacities are numbers of 16-bit
 * wide characters, the terminator included, unless a function says otherwise.
 *
 * Ownership: the host owns every buffer it passes. The library only reads the
 * host's strings during the call and copies what it keeps. Pointers that the
 * library returns are never to be written through or freed.
 *
 * Threads: any function may be called from any thread at any time, the
 * first call included. Lookups in the loaded table and cached cross-language
 * answers take no lock. A title pointer is the calling thread's own buffer,
 * valid until that thread ends; value pointers stay valid until unload.
 *
 * Nothing but the documented results leaves a function: no exception, no
 * message, no log. When memory runs out, each function gives the failure
 * its own results list under "Memory exhausted".
 *
 * Late calls: the state lives until the library leaves the process, so a
 * host's exit handlers may call in. A call that comes after the library has
 * released its state (Linux: after its finaliser has run) gets the result
 * its function lists under "Memory exhausted", and writes nothing.
 */
#ifndef QXRES_H
#define QXRES_H

#include <stdint.h>

#if defined(_WIN32)
typedef wchar_t qxres_wchar; /* UTF-16 code unit (wchar_t is 16 bits on Windows) */
#if defined(QXRES_BUILDING)
#define QXRES_API __declspec(dllexport)
#else
#define QXRES_API __declspec(dllimport)
#endif
#else
#if defined(__cplusplus)
typedef char16_t qxres_wchar; /* UTF-16 code unit */
#else
#include <uchar.h>
typedef char16_t qxres_wchar; /* UTF-16 code unit (uint_least16_t in C) */
#endif
#if defined(QXRES_BUILDING)
#define QXRES_API __attribute__((visibility("default")))
#else
#define QXRES_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Result codes --------------------------------------------------------
 * Each function lists which of these it can give. */
enum {
    QXRES_OK = 0,                  /* success; for WcscmpAllLang*: no language matched */
    QXRES_NOT_LOADED = 1,          /* SetResourceInfo: the file was not loaded;
                                      GetResourceEX: no value could be produced */
    QXRES_MATCHED = 1,             /* WcscmpAllLang*: a language matched */
    QXRES_NULL_ARGUMENT = 66,      /* a required pointer is null (SetResourceFolderPath:
                                      also a count of 0 or a path that does not fit) */
    QXRES_INVALID_CODE = 15016,    /* SetResourceInfo: type or language not valid;
                                      GetResourceEX: language not valid */
    QXRES_KEY_NOT_FOUND = 16000,   /* GetResource: key absent (or PRODUCT_NAME, for a title key) */
    QXRES_BUFFER_TOO_SMALL = 16003 /* GetResource, GetResourceEX: the buffer is too small;
                                      GetResourceEX: also the resource type is not valid */
};

/* ---- Resource types: exactly these ten are valid -------------------------
 * Only QXRES_TYPE_LANGUAGE selects a language's own file in the resource
 * folder; every other type selects the bare file name "QXResKor.ini". */
enum {
    QXRES_TYPE_LANGUAGE = 1,
    QXRES_TYPE_2 = 2,
    QXRES_TYPE_4 = 4,
    QXRES_TYPE_8 = 8,
    QXRES_TYPE_16 = 16,
    QXRES_TYPE_32 = 32,
    QXRES_TYPE_256 = 256,
    QXRES_TYPE_512 = 512,
    QXRES_TYPE_768 = 768,
    QXRES_TYPE_4096 = 4096
};

/* ---- Language codes: 0 to 9 are valid; 0 means the same as 1 ------------- */
enum {
    QXRES_LANG_DEFAULT = 0,            /* QXResKor.ini, suffix KOR */
    QXRES_LANG_KOREAN = 1,             /* QXResKor.ini, KOR */
    QXRES_LANG_JAPANESE = 2,           /* QXResJpn.ini, JPN */
    QXRES_LANG_ENGLISH = 3,            /* QXResEng.ini, ENG */
    QXRES_LANG_CHINESE = 4,            /* QXResChn.ini, CHN */
    QXRES_LANG_GERMAN = 5,             /* QXResDeu.ini, DEU */
    QXRES_LANG_RUSSIAN = 6,            /* QXResRus.ini, RUS */
    QXRES_LANG_FRENCH = 7,             /* QXResFra.ini, FRA */
    QXRES_LANG_CZECH = 8,              /* QXResCze.ini, CZE */
    QXRES_LANG_CHINESE_TRADITIONAL = 9 /* QXResCht.ini, CHT */
};

/* ---- Selecting and loading ----------------------------------------------- */

/* Names the folder that holds the resource files. The path is copied (at most
 * 259 characters and the terminator) and used exactly as passed; nothing is
 * loaded now: it takes effect at the next SetResourceInfo, GetResourceEX or
 * cross-language file read. An empty path ("" with count >= 1) restores the
 * default folder (registry value, else the installed folder).
 *   count: the most wide characters the copy may write, terminator included;
 *          no more than count (nor 260) characters of path are read.
 * Results:
 *   QXRES_OK             the folder is set.
 *   QXRES_NULL_ARGUMENT  path is null, count is 0, or the path with its
 *                        terminator does not fit count or 260 characters;
 *                        the folder set before stays.
 * Memory exhausted: QXRES_NULL_ARGUMENT. */
QXRES_API int32_t SetResourceFolderPath(const qxres_wchar* path, uint32_t count);

/* Selects a resource type and a language and adds that file's entries to the
 * string table. The table only grows: a key keeps the first value ever loaded
 * for it, so loading a second language adds only the keys the first lacked.
 * Type QXRES_TYPE_LANGUAGE loads <folder>/<language file>; any other valid
 * type loads the bare name "QXResKor.ini" (opened relative to the current
 * directory).
 * Results:
 *   QXRES_OK            the file was read.
 *   QXRES_NOT_LOADED    the file could not be opened (absent, unreadable, held
 *                       open for writing by another program on Windows, begins
 *                       with FE FF, or its path would exceed 259 characters);
 *                       the type is stored all the same, the table unchanged.
 *   QXRES_INVALID_CODE  the type or the language is not valid; nothing changes.
 * Memory exhausted: QXRES_NOT_LOADED. */
QXRES_API int32_t SetResourceInfo(int32_t type, int32_t language);

/* ---- Lookups in the loaded table ----------------------------------------
 * A value keeps the line break of its line: "OK" on its own line comes back
 * as O, K, LF. A key containing "TITLE" (upper case, anywhere) is a title key:
 * it is answered with the value of PRODUCT_NAME followed by its own value. */

/* Copies the string of key into buffer (count wide characters).
 * Results:
 *   QXRES_OK                the buffer holds the string and its terminator;
 *                           every character after it up to count is zero.
 *   QXRES_NULL_ARGUMENT     key is null; or buffer is null (tested after the
 *                           two results below).
 *   QXRES_KEY_NOT_FOUND     key absent (buffer untouched); or a title key while
 *                           PRODUCT_NAME is absent (buffer cleared).
 *   QXRES_BUFFER_TOO_SMALL  count is less than the key's own value's length
 *                           (buffer untouched); or the text with its
 *                           terminator does not fit (buffer cleared for count
 *                           characters). A plain value needs count >= length+2:
 *                           the last character of the buffer never holds one
 *                           of its characters (it is left zero on QXRES_OK,
 *                           cleared to zero on QXRES_BUFFER_TOO_SMALL).
 * Memory exhausted: QXRES_NULL_ARGUMENT. */
QXRES_API int32_t GetResource(const qxres_wchar* key, qxres_wchar* buffer, uint32_t count);

/* Returns the string of key, or the caller's own key pointer when the key is
 * absent, or null for a null key.
 * Ownership: a stored value lives until the library is unloaded; a title lives
 * in the calling thread's own title buffer, whose address stays the same for
 * that thread until it ends, its text replaced by the next title that thread
 * composes. Do not write or free.
 * A title key whose title does not fit 1023 characters returns the (then
 * empty) title buffer. */
QXRES_API const qxres_wchar* GetResourceByKey(const qxres_wchar* key);

/* As GetResourceByKey, but returns null for an absent key.
 * Memory exhausted (both): null. */
QXRES_API const qxres_wchar* GetResourceByKeyEX(const qxres_wchar* key);

/* ---- Direct read of one language's file ----------------------------------
 * Reads key from the section "STRINGTABLE" of the file of (type, language)
 * without loading it; the value comes as the file holds it (UTF-8, at most
 * 1023 bytes, no escapes replaced). A key the file lacks gives the text
 * "Resource Error" and QXRES_OK. A title key is composed from the loaded
 * table instead, whatever type and language are named.
 *   count: the buffer's capacity in wide characters (signed).
 * Results, tested in this order:
 *   QXRES_BUFFER_TOO_SMALL  the type is not valid (nothing written);
 *   QXRES_INVALID_CODE      the language is not 0..9;
 *   QXRES_NULL_ARGUMENT     key or buffer is null;
 *   QXRES_NOT_LOADED        no text could be had: the file exists but could not
 *                           be read, or its path would exceed 259 characters
 *                           (count characters cleared; none for count <= 0),
 *                           or the key or the value could not be converted
 *                           (buffer untouched); or a title key whose parts the
 *                           table lacks, whatever count (count characters
 *                           cleared; none for count <= 0);
 *   QXRES_BUFFER_TOO_SMALL  the text with its terminator does not fit count
 *                           (count characters cleared; nothing written for a
 *                           count of 0 or less);
 *   QXRES_OK                the buffer holds the text, zero-filled to count.
 * Memory exhausted: QXRES_NOT_LOADED. */
QXRES_API int32_t GetResourceEX(int32_t type, int32_t language, const qxres_wchar* key,
                                qxres_wchar* buffer, int32_t count);

/* ---- Matching across the nine languages ---------------------------------
 * Each language's value of key is read once from its file and kept for the
 * life of the library (never refreshed). Languages 1 to 9 are tried in
 * ascending order: first those already kept, then the others, and the lowest
 * language with a hit decides within each pass. The EX forms read the files
 * of the given type (not validated); the plain forms use type 1. Keys of more
 * than 256 characters are not usable. A language whose file exists but cannot
 * be read, or whose path would exceed 259 characters, is tested as empty and
 * not kept.
 * The kept values are shared by all four functions, plain and EX: they are
 * kept by key and language only, not by type or folder, so an EX call for
 * another type answers from what an earlier call for type 1 kept, and the
 * other way round. */

/* Returns the address, inside text, of the first occurrence of the key's value
 * in the first language that occurs in text; null when none does, when text or
 * key is null, or for an unusable key. A language whose file lacks the key
 * (empty value) never matches. The pointer points into the caller's text.
 * Memory exhausted: null. */
QXRES_API const qxres_wchar* StrStrAllLang(const qxres_wchar* text, const qxres_wchar* key);
QXRES_API const qxres_wchar* StrStrAllLangEX(const qxres_wchar* text, const qxres_wchar* key,
                                             int32_t type);

/* Results: QXRES_MATCHED (1) when text equals, code unit for code unit, the
 * key's value in some language (an empty text equals the empty value of a
 * language whose file lacks the key); QXRES_OK (0) when none does;
 * QXRES_NULL_ARGUMENT (66) when text or key is null or the key is unusable.
 * Note that 66 is non-zero too: compare with QXRES_MATCHED.
 * Memory exhausted: QXRES_OK, so that a host testing the result for truth
 * never takes the failure for a match. */
QXRES_API int32_t WcscmpAllLang(const qxres_wchar* text, const qxres_wchar* key);
QXRES_API int32_t WcscmpAllLangEX(const qxres_wchar* text, const qxres_wchar* key, int32_t type);

#ifdef __cplusplus
}
#endif

#endif /* QXRES_H */
