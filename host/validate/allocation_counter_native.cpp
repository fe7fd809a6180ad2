// Counting every heap operation of the process. Without a sanitizer this program defines the C
// allocation functions itself (the executable's definitions take precedence over the C
// library's for every shared object, the module included, and operator new goes through
// malloc); under AddressSanitizer the sanitizer's allocator reports to hooks instead.
#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include "host/validate/allocation_counter.h"
#include "host/validate/allocation_tally.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QB_VALIDATE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QB_VALIDATE_ASAN 1
#endif

using qbvalidate::countAllocation;
using qbvalidate::countRelease;

#if defined(QB_VALIDATE_ASAN)

// The sanitizer runtime's hook interface (declared here: gcc installs no sanitizer headers).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                            size_t),
                                                         void (*freeHook)(const volatile void*));

namespace {

void mallocHook(const volatile void*, size_t bytes) {
    countAllocation(bytes);
}
void freeHook(const volatile void*) {
    countRelease();
}

bool installHooks() {
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks(&mallocHook, &freeHook) != 0;
    return installed;
}

}  // namespace

namespace qbvalidate {
bool watchModuleAllocations(const qbhost::Module&) {
    return installHooks();
}
const char* allocationCountingMethod() {
    return "sanitizer allocator hooks (whole process)";
}
}  // namespace qbvalidate

#else

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);

void* malloc(size_t size) noexcept {
    countAllocation(size);
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) noexcept {
    countAllocation(count * size);
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) noexcept {
    countAllocation(size);
    if (block != nullptr) countRelease();
    return __libc_realloc(block, size);
}

void free(void* block) noexcept {
    if (block != nullptr) countRelease();
    __libc_free(block);
}

void* memalign(size_t alignment, size_t size) noexcept {
    countAllocation(size);
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept {
    countAllocation(size);
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    countAllocation(size);
    void* block = __libc_memalign(alignment, size);
    if (block == nullptr) return ENOMEM;
    *out = block;
    return 0;
}
}  // extern "C"

namespace qbvalidate {
bool watchModuleAllocations(const qbhost::Module&) {
    return true;
}
const char* allocationCountingMethod() {
    return "malloc/calloc/realloc/free/aligned allocation interposed in this program (whole "
           "process; operator new goes through malloc)";
}
}  // namespace qbvalidate

#endif
