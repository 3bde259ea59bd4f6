/* A host written in C, without Qt: it loads the library, calls showform once and
 * ends with or without dlclose.
 *   c_host LIBRARY PARAMSFILE dlclose|never
 * Standard output stays buffered to the end, so a crash at exit loses it. */

#include "host/zaDuruvadev.h"

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv)
{
    char params[4096] = {0};
    if (argc != 4)
        return 2;
    FILE* in = fopen(argv[2], "rb");
    if (in == NULL)
        return 2;
    size_t read = fread(params, 1, sizeof params - 1, in);
    fclose(in);
    params[read] = 0;

    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (lib == NULL)
        return 2;
    showform_fn entry = (showform_fn)dlsym(lib, "showform");
    if (entry == NULL)
        return 2;
    printf("%s\n", entry(0, params));
    printf("%s\n", entry(0, params));
    if (strcmp(argv[3], "dlclose") == 0)
        dlclose(lib);
    printf("end\n");
    return 0;
}
