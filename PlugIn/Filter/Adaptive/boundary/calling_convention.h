#pragma once

// Calling conventions of the host's compiler on 32-bit Windows. On other targets (the native
// Linux build) there is one convention and the attributes mean nothing, so they expand to
// nothing there.
#if defined(_WIN32) && defined(__i386__)
#define QB_STDCALL __attribute__((stdcall))
#define QB_THISCALL __attribute__((thiscall))
// GCC applies thiscall to the free function behind the destructor slot (this in ECX, the callee
// pops the flags word) but warns that it is not a member; the native build keeps the warning.
#pragma GCC diagnostic ignored "-Wattributes"
#else
#define QB_STDCALL
#define QB_THISCALL
#endif

// Symbols the native shared library exports; the Windows DLL exports through its .def file.
#if defined(_WIN32)
#define QB_EXPORT
#else
#define QB_EXPORT __attribute__((visibility("default")))
#endif

// Layout checks that hold only where pointers are 32 bits wide, as in the host's process.
#if defined(__i386__) || defined(_M_IX86)
#define QB_TARGET_IS_HOST_ABI 1
#else
#define QB_TARGET_IS_HOST_ABI 0
#endif
