/*
 * A fixed-length ring of floats with value semantics: the constructor and circBufReset fill it
 * through circBufInsert, each copy gets its own array, and circBufDestroy empties it so that every
 * loop over length does nothing.
 */
#include "TCircBuf.h"

#include <algorithm>
#include <cstdio>

// A requested length of 0 becomes 1, so a constructed buffer always has a slot.
TCircBuf::TCircBuf(unsigned Length) : first(0), length(Length == 0 ? 1 : Length), buf(new float[length]) {
    circBufReset();
}

TCircBuf::~TCircBuf() { delete[] buf; }

TCircBuf::TCircBuf(const TCircBuf& o) : first(o.first), length(o.length), buf(nullptr) {
    if (o.buf) {
        buf = new float[length];
        std::copy(o.buf, o.buf + length, buf);
    }
}

TCircBuf& TCircBuf::operator=(const TCircBuf& o) {
    if (this != &o) {
        // Copy and swap: tmp ends up owning the old array and frees it on leaving scope, and a
        // copy that throws leaves *this unchanged.
        TCircBuf tmp(o);
        std::swap(first, tmp.first);
        std::swap(length, tmp.length);
        std::swap(buf, tmp.buf);
    }
    return *this;
}

void TCircBuf::circBufDestroy() {
    delete[] buf;
    buf = nullptr;
    length = 0;
    first = 0;
}

void TCircBuf::circBufInsertAtPos(float value, unsigned Pos) {
    if (Pos < length)
        buf[Pos] = value;
    else
        printf("Nao e' possivel inserir o valor na posicao %d", (int)Pos);
}

void TCircBuf::circBufReset() {
    first = 0;
    for (unsigned i = 0; i < length; i++) circBufInsert(0.0f);
}

void TCircBuf::circBufShow() const {
    for (unsigned i = 0; i < length; i++) printf("%f ", circBufGet(i));
    printf("\n");
}

float TCircBuf::circBufSum() const {
    float s = 0.0f;
    for (unsigned i = 0; i < length; i++) s += buf[i];
    return s;
}

float TCircBuf::circBufAverage() const { return length ? circBufSum() / length : 0.0f; }
