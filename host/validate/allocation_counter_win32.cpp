// Counting the module's heap operations on Windows: the DLL calls the C run-time and the heap
// functions through its import table, so its entries for them are pointed at counting
// wrappers that call the originals. Allocations the DLL made by other means are not seen.
#include <windows.h>

#include <cstddef>
#include <cstring>

#include "host/validate/allocation_counter.h"
#include "host/validate/allocation_tally.h"

using qbvalidate::countAllocation;
using qbvalidate::countRelease;

namespace {

using MallocFn = void*(__cdecl*)(size_t);
using CallocFn = void*(__cdecl*)(size_t, size_t);
using ReallocFn = void*(__cdecl*)(void*, size_t);
using FreeFn = void(__cdecl*)(void*);
using AlignedMallocFn = void*(__cdecl*)(size_t, size_t);
using HeapAllocFn = LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T);
using HeapReAllocFn = LPVOID(WINAPI*)(HANDLE, DWORD, LPVOID, SIZE_T);
using HeapFreeFn = BOOL(WINAPI*)(HANDLE, DWORD, LPVOID);

// The functions the wrappers forward to. Each is null until redirectImports stores an import
// entry's address in it, which happens before that entry leads to the wrapper.
MallocFn g_malloc = nullptr;
CallocFn g_calloc = nullptr;
ReallocFn g_realloc = nullptr;
FreeFn g_free = nullptr;
AlignedMallocFn g_alignedMalloc = nullptr;
FreeFn g_alignedFree = nullptr;
HeapAllocFn g_heapAlloc = nullptr;
HeapReAllocFn g_heapReAlloc = nullptr;
HeapFreeFn g_heapFree = nullptr;

void* __cdecl countingMalloc(size_t size) {
    // Counted before the call, so a request that fails is in the tally too.
    countAllocation(size);
    return g_malloc(size);
}
void* __cdecl countingCalloc(size_t count, size_t size) {
    // One request for the whole array: 10 elements of 8 bytes count as 80 bytes.
    countAllocation(count * size);
    return g_calloc(count, size);
}
// Counts as a new block plus the release of the old one, which keeps the two totals in balance.
// With a null block it acts as malloc and releases nothing.
void* __cdecl countingRealloc(void* block, size_t size) {
    countAllocation(size);
    if (block != nullptr) countRelease();
    return g_realloc(block, size);
}
void __cdecl countingFree(void* block) {
    // Freeing null releases nothing, so it is not counted.
    if (block != nullptr) countRelease();
    g_free(block);
}
// The size comes first here, the reverse of the standard aligned_alloc.
void* __cdecl countingAlignedMalloc(size_t size, size_t alignment) {
    countAllocation(size);
    return g_alignedMalloc(size, alignment);
}
// Needs its own original, because aligned blocks must not be passed to plain free.
void __cdecl countingAlignedFree(void* block) {
    if (block != nullptr) countRelease();
    g_alignedFree(block);
}
// The calling convention must match HeapAlloc's, since the module calls this through the entry it
// imported for that function.
LPVOID WINAPI countingHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
    countAllocation(size);
    return g_heapAlloc(heap, flags, size);
}
LPVOID WINAPI countingHeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T size) {
    countAllocation(size);
    // No null test, unlike realloc: HeapReAlloc works only on an existing block.
    countRelease();
    return g_heapReAlloc(heap, flags, block, size);
}
BOOL WINAPI countingHeapFree(HANDLE heap, DWORD flags, LPVOID block) {
    if (block != nullptr) countRelease();
    return g_heapFree(heap, flags, block);
}

// Ties an imported function's name to its wrapper and to the address of the pointer that the
// wrapper calls through.
struct Redirect {
    const char* name;
    void* wrapper;
    void** original;
};

// Copies the bits of a function pointer, because the language does not guarantee a cast from one
// to void*. The assertion stops the build where the sizes differ.
template <typename Fn>
void* asVoid(Fn fn) {
    void* p;
    static_assert(sizeof p == sizeof fn);
    std::memcpy(&p, &fn, sizeof p);
    return p;
}

// Points the module's import entries of the functions above at their wrappers; the number of
// entries redirected.
int redirectImports(HMODULE module) {
    const Redirect redirects[] = {
        {"malloc", asVoid(&countingMalloc), reinterpret_cast<void**>(&g_malloc)},
        {"calloc", asVoid(&countingCalloc), reinterpret_cast<void**>(&g_calloc)},
        {"realloc", asVoid(&countingRealloc), reinterpret_cast<void**>(&g_realloc)},
        {"free", asVoid(&countingFree), reinterpret_cast<void**>(&g_free)},
        {"_aligned_malloc", asVoid(&countingAlignedMalloc),
         reinterpret_cast<void**>(&g_alignedMalloc)},
        {"_aligned_free", asVoid(&countingAlignedFree), reinterpret_cast<void**>(&g_alignedFree)},
        {"HeapAlloc", asVoid(&countingHeapAlloc), reinterpret_cast<void**>(&g_heapAlloc)},
        {"HeapReAlloc", asVoid(&countingHeapReAlloc), reinterpret_cast<void**>(&g_heapReAlloc)},
        {"HeapFree", asVoid(&countingHeapFree), reinterpret_cast<void**>(&g_heapFree)},
    };
    // A module handle is the address where the image is mapped, and the offsets in its headers are
    // relative to it.
    auto* base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) return 0;
    int redirected = 0;
    // One descriptor for each DLL imported from; an entry with a zero name ends the array.
    for (auto* descriptor =
             reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        // Two parallel tables are walked in step: this one holds the addresses the loader filled
        // in, the other the names they were found by.
        auto* entry = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
        const DWORD namesAt = descriptor->OriginalFirstThunk != 0 ? descriptor->OriginalFirstThunk
                                                                  : descriptor->FirstThunk;
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + namesAt);
        for (; names->u1.AddressOfData != 0; ++names, ++entry) {
            // An import by ordinal carries no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            const char* name = reinterpret_cast<const char*>(byName->Name);
            for (const Redirect& redirect : redirects) {
                if (std::strcmp(name, redirect.name) != 0) continue;
                DWORD oldProtection = 0;
                // Import entries may lie in read-only memory, so the one pointer is made writable
                // for the change. If that fails, the entry keeps its original target and its calls
                // stay uncounted.
                if (!VirtualProtect(&entry->u1.Function, sizeof entry->u1.Function, PAGE_READWRITE,
                                    &oldProtection)) {
                    break;
                }
                // One original per function: every DLL entry for it leads to the same code.
                if (*redirect.original == nullptr) {
                    *redirect.original = reinterpret_cast<void*>(entry->u1.Function);
                }
                // From here on calls through this entry reach the wrapper, so the original had to
                // be stored first.
                entry->u1.Function = reinterpret_cast<ULONG_PTR>(redirect.wrapper);
                // Puts the old protection back. The last argument is reused because VirtualProtect
                // fails without a place to write the previous value.
                VirtualProtect(&entry->u1.Function, sizeof entry->u1.Function, oldProtection,
                               &oldProtection);
                // Counts entries, not functions: malloc imported from two DLLs adds 2.
                ++redirected;
                break;
            }
        }
    }
    return redirected;
}

}  // namespace

namespace qbvalidate {

bool watchModuleAllocations(const qbhost::Module& module) {
    // -1 means not yet tried. The first call decides the answer, and later calls return it without
    // walking the imports again.
    static int redirected = -1;
    if (redirected >= 0) return redirected > 0;
    // Only finds a module that is already loaded and takes no reference to it, so the module must
    // be open before this call.
    HMODULE handle = GetModuleHandleA(qbhost::platformPath(module.path()).c_str());
    redirected = handle != nullptr ? redirectImports(handle) : 0;
    // One redirected entry is enough for success.
    return redirected > 0;
}

const char* allocationCountingMethod() {
    return "the module's imports of malloc/calloc/realloc/free, _aligned_malloc/_aligned_free "
           "and HeapAlloc/HeapReAlloc/HeapFree redirected to counters";
}

}  // namespace qbvalidate
