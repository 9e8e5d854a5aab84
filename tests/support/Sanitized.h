#ifndef ORVEX_TEST_SANITIZED_H
#define ORVEX_TEST_SANITIZED_H

// Whether the tests are built under AddressSanitizer or ThreadSanitizer,
// where the engine runs several times slower (and a busy machine slower
// still): the slowest tests then take fewer steps or rays, on the same cases.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORVEX_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ORVEX_TEST_SANITIZED 1
#endif
#endif
#ifndef ORVEX_TEST_SANITIZED
#define ORVEX_TEST_SANITIZED 0
#endif

constexpr bool kSanitized = ORVEX_TEST_SANITIZED != 0;

#endif
