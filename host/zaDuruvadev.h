/* zaDuruvadev: the selection editor library.
 *
 * The host loads the library and calls showform with its main window handle
 * (0 for none) and a parameter text of name=value lines in the Windows-1252
 * code page. The call shows one modal dialog and returns when it has closed.
 *
 * The returned text is owned by the library: it stays valid until the next
 * call of showform or until the library is unloaded. Do not free or write it;
 * copy what you need before calling again. Calls must not overlap.
 *
 * Result texts:
 *   "ModalResult=True" CR LF followed by name=value lines, each ending in CR LF
 *   "ModalResult=False"   the user cancelled
 *   "False"               the dialog ended any other way (close box, no database,
 *                         no window system)
 */
#ifndef ZADURUVADEV_H
#define ZADURUVADEV_H

#include <stdint.h>

#if defined(_WIN32)
#  define ZADU_CALL __stdcall
#  if defined(ZADU_BUILDING_LIBRARY)
#    define ZADU_EXPORT __declspec(dllexport)
#  else
#    define ZADU_EXPORT __declspec(dllimport)
#  endif
#else
#  define ZADU_CALL
#  define ZADU_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

ZADU_EXPORT const char* ZADU_CALL showform(uint32_t parent, const char* params);

typedef const char* (ZADU_CALL *showform_fn)(uint32_t parent, const char* params);

#ifdef __cplusplus
}
#endif

#endif
