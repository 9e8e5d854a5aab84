#ifndef ORVEX_TEST_CAPTUREDERRORS_H
#define ORVEX_TEST_CAPTUREDERRORS_H

#include <string>

#include "util.h"

// While alive, ErrorMessage texts are kept instead of shown: Last() is the
// latest one, Count() how many arrived.
class CapturedErrors {
public:
    CapturedErrors();
    ~CapturedErrors();
    CapturedErrors(const CapturedErrors&) = delete;
    CapturedErrors& operator=(const CapturedErrors&) = delete;
    const std::string& Last() const;
    int Count() const;
    void Clear();
    bool Contains(const char* text) const { return Last().find(text) != std::string::npos; }

private:
    ErrorMessageHandler previous_;
};

#endif
