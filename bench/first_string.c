/* The first string of a new process: what a host pays from its start to the
 * first string in hand, with ours and with the platform's own catalogues.
 * One source, three programs, each linked only with what its catalogue needs
 * (C, no C++ runtime of its own, so none of them loads more than a host of
 * that catalogue would):
 *
 *   qxres_bench_first_ours       SetResourceFolderPath, SetResourceInfo of the
 *                                20,000-entry UTF-8 file, GetResource (2048 units)
 *   qxres_bench_first_gettext    setenv LANGUAGE=ko, setlocale, bindtextdomain,
 *                                textdomain, gettext (Linux)
 *   qxres_bench_first_satellite  LoadLibraryExW of the resource-only DLL as an
 *                                image resource, LoadStringW (Windows)
 *   qxres_bench_first_floor      the floor of a loader: the whole file read into
 *                                fresh memory taken as the library takes it, its
 *                                lines found (memchr) up to the key's, whose
 *                                bytes after "=" it gives undecoded
 *
 *   PROGRAM DATA_FOLDER KEY ID START_NS
 * prints "FROM_MAIN_NS FROM_START_NS ANSWER": the time from main to the
 * string, the time from START_NS (the parent's CLOCK_MONOTONIC just before it
 * started this process; -1 on Windows, whose clock is not the parent's) to
 * the string, and the answer as hex (u16:UNITS or u8:BYTES), which
 * fresh_run.py holds against ours. Nothing after the string is timed. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <time.h>
#endif
#include <stdint.h>

#if defined(QXRES_FIRST_OURS)
#include "qxres.h"
#elif defined(QXRES_FIRST_GETTEXT)
#include <libintl.h>
#include <locale.h>
#endif

static long long NowNs(void) {
#if defined(_WIN32)
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return (long long)((double)t.QuadPart * 1e9 / (double)f.QuadPart);
#else
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
#endif
}

#define kUnits 2048

#if defined(QXRES_FIRST_FLOOR)
/* Fresh memory as the library takes it for a file: on Linux a mapping on a
 * 2 MB boundary with the advice of huge pages, faulted in by one call (a
 * malloc block's pages, each faulted on first touch, cost twice the read);
 * elsewhere the heap. */
static char* FreshBlock(size_t n) {
#if defined(MADV_POPULATE_WRITE) && defined(MADV_HUGEPAGE)
    const size_t huge = (size_t)2 << 20, len = (n + 4095) & ~(size_t)4095;
    char* raw = mmap(NULL, len + huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return NULL;
    char* block = (char*)(((uintptr_t)raw + huge - 1) & ~(uintptr_t)(huge - 1));
    madvise(block, len, MADV_HUGEPAGE);
    madvise(block, len, MADV_POPULATE_WRITE);
    return block;
#else
    return malloc(n);
#endif
}
#endif

#if defined(QXRES_FIRST_OURS) || defined(QXRES_FIRST_SATELLITE)
typedef unsigned short Unit16;

/* An ASCII argument widened to UTF-16 (paths and keys here are ASCII). */
static void Widen(const char* s, Unit16* out, size_t cap) {
    size_t i = 0;
    for (; s[i] && i + 1 < cap; ++i) out[i] = (unsigned char)s[i];
    out[i] = 0;
}
#endif

int main(int argc, char** argv) {
    const long long start = NowNs();
    if (argc != 5) {
        fprintf(stderr, "usage: %s DATA_FOLDER KEY ID START_NS\n", argv[0]);
        return 2;
    }
#if defined(QXRES_FIRST_OURS)
    static Unit16 folder[1024], key[256], text[kUnits];
    char path[1024];
    snprintf(path, sizeof path, "%s%cload20k", argv[1], argv[1][0] == '/' ? '/' : '\\');
    Widen(path, folder, 1024);
    Widen(argv[2], key, 256);
    int ok = SetResourceFolderPath((const qxres_wchar*)folder, 1024) == QXRES_OK &&
             SetResourceInfo(QXRES_TYPE_LANGUAGE, QXRES_LANG_KOREAN) == QXRES_OK &&
             GetResource((const qxres_wchar*)key, (qxres_wchar*)text, kUnits) == QXRES_OK;
#elif defined(QXRES_FIRST_GETTEXT)
    char path[1024];
    snprintf(path, sizeof path, "%s/gettext", argv[1]);
    const char* text = NULL;
    int ok = setenv("LANGUAGE", "ko", 1) == 0 && setlocale(LC_ALL, "C.UTF-8") &&
             bindtextdomain("qxres_bench", path) && textdomain("qxres_bench");
    if (ok) text = gettext(argv[2]);
    ok = ok && text != argv[2];
#elif defined(QXRES_FIRST_SATELLITE)
    static Unit16 path[1024], text[kUnits];
    char narrow[1024];
    snprintf(narrow, sizeof narrow, "%s\\peers\\qxres_bench_strings.dll", argv[1]);
    Widen(narrow, path, 1024);
    HMODULE module = LoadLibraryExW((const wchar_t*)path, NULL,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    int ok =
        module && LoadStringW(module, (UINT)strtoul(argv[3], NULL, 10), (wchar_t*)text, kUnits) > 0;
#elif defined(QXRES_FIRST_FLOOR)
    char path[1024];
    snprintf(path, sizeof path, "%s/load20k/QXResKor.ini", argv[1]);
    FILE* f = fopen(path, "rb");
    char* bytes = NULL;
    size_t size = 0;
    if (f && fseek(f, 0, SEEK_END) == 0) {
        const long n = ftell(f);
        bytes = n > 0 ? FreshBlock((size_t)n) : NULL;
        if (bytes && fseek(f, 0, SEEK_SET) == 0) size = fread(bytes, 1, (size_t)n, f);
    }
    if (f) fclose(f);
    const size_t key_len = strlen(argv[2]);
    const char* text = NULL;
    for (char* p = bytes; p && p < bytes + size;) {
        char* lf = memchr(p, '\n', (size_t)(bytes + size - p));
        char* end = lf ? lf : bytes + size;
        if ((size_t)(end - p) > key_len && memcmp(p, argv[2], key_len) == 0 && p[key_len] == '=') {
            if (end > p && end[-1] == '\r') --end;
            *end = 0;
            text = p + key_len + 1;
            break;
        }
        p = end + 1;
    }
    int ok = text != NULL;
#endif
    const long long end = NowNs();
    if (!ok) {
        fprintf(stderr, "%s: no string for %s\n", argv[0], argv[2]);
        return 1;
    }
#if defined(_WIN32)
    const long long from_start = -1;
#else
    const long long from_start = end - strtoll(argv[4], NULL, 10);
#endif
    printf("%lld %lld ", end - start, from_start);
#if defined(QXRES_FIRST_GETTEXT) || defined(QXRES_FIRST_FLOOR)
    printf("u8:");
    for (const char* p = text; *p; ++p) printf("%02x", (unsigned char)*p);
#else
    printf("u16:");
    for (const Unit16* p = text; *p; ++p) printf("%04x", *p);
#endif
    printf("\n");
    fflush(stdout);
    _Exit(0); /* nothing after the string: the process's end is no host's first string */
}
