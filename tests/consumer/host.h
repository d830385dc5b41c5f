/* What both consumers do: load English from the folder named on the command
 * line, ask for a few strings, print them one per line (line breaks shown as
 * \n). The folder name must be ASCII. Valid C and C++. */
#ifndef QXRES_CONSUMER_HOST_H
#define QXRES_CONSUMER_HOST_H

#include <stdio.h>
#include <string.h>

#include <qxres.h>

#if defined(_WIN32)
#define QX(s) L##s
#else
#define QX(s) u##s
#endif

static void print_text(const char* label, const qxres_wchar* text) {
    const qxres_wchar* p;
    printf("%s=", label);
    for (p = text; *p; ++p) {
        if (*p == '\n')
            printf("\\n");
        else if (*p < 0x80)
            putchar((int)*p);
        else
            printf("\\u%04X", (unsigned)*p);
    }
    printf("\n");
}

static int run_host(int argc, char** argv) {
    qxres_wchar folder[260];
    qxres_wchar buffer[64];
    size_t i, n;
    int32_t rc;
    if (argc != 2 || (n = strlen(argv[1])) >= 260) return 64;
    for (i = 0; i <= n; ++i) folder[i] = (qxres_wchar)(unsigned char)argv[1][i];

    printf("SetResourceFolderPath=%d\n", (int)SetResourceFolderPath(folder, (uint32_t)(n + 1)));
    printf("SetResourceInfo=%d\n", (int)SetResourceInfo(QXRES_TYPE_LANGUAGE, QXRES_LANG_ENGLISH));
    rc = GetResource(QX("BTN_CANCEL"), buffer, 64);
    printf("GetResource=%d\n", (int)rc);
    if (rc == QXRES_OK) print_text("BTN_CANCEL", buffer);
    printf("GetResource(missing)=%d\n", (int)GetResource(QX("NO_SUCH_KEY"), buffer, 64));
    rc = GetResourceEX(QXRES_TYPE_LANGUAGE, QXRES_LANG_GERMAN, QX("BTN_CANCEL"), buffer, 64);
    printf("GetResourceEX=%d\n", (int)rc);
    if (rc == QXRES_OK) print_text("BTN_CANCEL(DEU)", buffer);
    return 0;
}

#endif
