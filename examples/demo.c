/* A small host: names the sample folder, reads a few keys in each of the nine
 * languages straight from their files, loads one language for the table
 * lookups and a composed title, and recognises a caption in any language. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "qxres.h"

/* Prints UTF-16 as UTF-8; line breaks inside a value are shown as "|". */
static void put(const qxres_wchar* s) {
    /* A null string prints nothing, so callers may pass a lookup's result on unchecked. */
    for (; s && *s; ++s) {
        unsigned c = (unsigned)*s;
        /* A high surrogate joins the low one after it: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
           0x1F600. At the end of the string s[1] is the terminating zero, which fails the range
           test, so nothing past it is read. */
        if (c >= 0xD800 && c <= 0xDBFF && s[1] >= 0xDC00 && s[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + ((unsigned)s[1] - 0xDC00);
            /* Passes the low surrogate just used; the loop's own step passes the high one. */
            ++s;
        }
        if (c == '\n') c = '|';
        /* The value picks the length, one to four bytes, with six bits in each byte after the
           first: U+00E9 goes out as C3 A9. */
        if (c < 0x80)
            putchar((int)c);
        else if (c < 0x800)
            putchar((int)(0xC0 | (c >> 6))), putchar((int)(0x80 | (c & 0x3F)));
        else if (c < 0x10000)
            putchar((int)(0xE0 | (c >> 12))), putchar((int)(0x80 | ((c >> 6) & 0x3F))),
                putchar((int)(0x80 | (c & 0x3F)));
        else
            putchar((int)(0xF0 | (c >> 18))), putchar((int)(0x80 | ((c >> 12) & 0x3F))),
                putchar((int)(0x80 | ((c >> 6) & 0x3F))), putchar((int)(0x80 | (c & 0x3F)));
    }
}

/* ASCII text to a wide string. */
static const qxres_wchar* w(const char* s, qxres_wchar* out, size_t room) {
    size_t i = 0;
    /* One unit is kept back for the zero, so longer text is cut to room - 1 units and room must be
       at least 1. The cast through unsigned char stops a byte such as 0xE9 from being
       sign-extended to 0xFFE9. */
    for (; s[i] && i + 1 < room; ++i) out[i] = (qxres_wchar)(unsigned char)s[i];
    out[i] = 0;
    /* Handing back the buffer lets a call stand as an argument; the text lasts until the same
       buffer is filled again. */
    return out;
}

int main(int argc, char** argv) {
    /* Indexed by language number; the empty entry 0 lets 1 to 9 be used as they are. */
    static const char* names[] = {"",       "Korean",  "Japanese", "English", "Chinese",
                                  "German", "Russian", "French",   "Czech",   "Chinese (trad.)"};
    static const char* keys[] = {"BTN_OK", "BTN_SAVE", "MSG_SAVED"};
    const char* folder = argc > 1 ? argv[1] : "examples/resources";
    qxres_wchar wfolder[260], key[64], buf[1024];
    int lang, k;

    if (SetResourceFolderPath(w(folder, wfolder, 260), 260) != QXRES_OK) {
        fprintf(stderr, "folder name too long: %s\n", folder);
        return 2;
    }

    printf("Direct reads (GetResourceEX) from %s\n", folder);
    for (lang = 1; lang <= 9; ++lang) {
        printf("  %-16s", names[lang]);
        for (k = 0; k < 3; ++k) {
            /* The language goes with each call, so none needs loading yet. buf is reused for every
               key and is printed before the next read. */
            int32_t r = GetResourceEX(QXRES_TYPE_LANGUAGE, lang, w(keys[k], key, 64), buf, 1024);
            printf(k ? "  |  " : "");
            if (r == QXRES_OK)
                put(buf);
            else
                printf("(error %d)", (int)r);
        }
        printf("\n");
    }

    lang = argc > 2 ? atoi(argv[2]) : QXRES_LANG_GERMAN;
    /* The lookups below name no language and rest on this call, so a failure ends the program,
       with 1 where a bad folder gives 2. */
    if (SetResourceInfo(QXRES_TYPE_LANGUAGE, lang) != QXRES_OK) {
        fprintf(stderr, "could not load language %d from %s\n", lang, folder);
        return 1;
    }
    printf("\nLoaded language %d (SetResourceInfo); line breaks shown as |\n", lang);
    if (GetResource(w("BTN_CANCEL", key, 64), buf, 1024) == QXRES_OK) {
        printf("  GetResource(BTN_CANCEL)       = ");
        put(buf);
        printf("\n");
    }
    printf("  GetResourceByKey(MAIN_TITLE)  = ");
    put(GetResourceByKey(w("MAIN_TITLE", key, 64)));
    printf("\n  GetResourceByKey(ABOUT_TITLE) = ");
    put(GetResourceByKey(w("ABOUT_TITLE", key, 64)));
    printf("\n");

    /* "Enregistrer" is French: recognised whatever language is loaded. */
    printf("\nWcscmpAllLang(\"Enregistrer\", BTN_SAVE) = %d\n",
           (int)WcscmpAllLang(w("Enregistrer", buf, 1024), w("BTN_SAVE", key, 64)));
    {
        /* The text and the key need separate buffers, as both must last through the call. The hit
           points into text, so the subtraction counts units: a match on "Save" would give 6. */
        const qxres_wchar* text = w("Click Save to keep it", buf, 1024);
        const qxres_wchar* hit = StrStrAllLang(text, w("BTN_SAVE", key, 64));
        printf("StrStrAllLang(\"Click Save to keep it\", BTN_SAVE) found at offset %d\n",
               hit ? (int)(hit - text) : -1);
    }
    return 0;
}
