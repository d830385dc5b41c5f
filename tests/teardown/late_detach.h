/* A DLL that calls back into its host from its own detach at the end of the
 * process. Linked ahead of the library, it is attached before it and so
 * detached after it: the call comes once the library has been detached. */
#pragma once

#if defined(QXRES_LATE_DETACH_BUILDING)
#define QXRES_LATE_DETACH_API __declspec(dllexport)
#else
#define QXRES_LATE_DETACH_API __declspec(dllimport)
#endif

/* `call` runs from this DLL's detach when the process ends. */
QXRES_LATE_DETACH_API void CallAtLateDetach(void (*call)(void));
