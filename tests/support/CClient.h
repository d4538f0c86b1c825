/* The checks shared by the test programs written in C. Each of them stands
 * for an outside caller: it loads the printer interface module with dlopen,
 * looks its exports up by name, prints every answer as "<step>: <code>" and
 * counts the answers that were not the expected one. */
#ifndef ZQ_TESTS_SUPPORT_CCLIENT_H
#define ZQ_TESTS_SUPPORT_CCLIENT_H

#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <uchar.h>

static void* module;
static int failures;

/* The export by name; a missing one counts as a failure. */
static inline void* Need(const char* name)
{
    void* symbol = dlsym(module, name);
    if (symbol == NULL) {
        printf("missing export: %s\n", name);
        ++failures;
    }
    return symbol;
}

static inline void Expect(const char* step, int32_t code, int32_t expected)
{
    printf("%s: %d\n", step, (int)code);
    if (code != expected) {
        printf("  expected %d\n", (int)expected);
        ++failures;
    }
}

static inline void ExpectTrue(const char* what, int holds)
{
    if (!holds) {
        printf("  not so: %s\n", what);
        ++failures;
    }
}

/* ASCII text as UTF-16, cut to the buffer. */
static inline void Wide(const char* text, char16_t* buffer, size_t capacity)
{
    size_t i = 0;
    for (; text[i] != '\0' && i + 1 < capacity; ++i)
        buffer[i] = (char16_t)(unsigned char)text[i];
    buffer[i] = 0;
}

/* Loads the module; 0 when it cannot be used (the reason printed). */
static inline int LoadModule(const char* path)
{
    module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (module == NULL) {
        printf("cannot load %s: %s\n", path, dlerror());
        return 0;
    }
    return 1;
}

#endif
