#ifndef ORVEX_TCIRCBUF_H
#define ORVEX_TCIRCBUF_H

// Fixed-length ring buffer of floats. Logical index 0 is the oldest value.
class TCircBuf {
public:
    unsigned first;   // slot that the next insertion overwrites (the oldest value)
    unsigned length;  // number of slots, at least 1
    float* buf;       // owned

    // A length of 0 is refused: the buffer is made with one slot instead.
    explicit TCircBuf(unsigned Length);
    ~TCircBuf();
    TCircBuf(const TCircBuf& o);
    TCircBuf& operator=(const TCircBuf& o);

    void circBufDestroy();
    void circBufInsert(float value) {
        buf[first] = value;
        first = (first + 1) % length;
    }
    void circBufInsertAtPos(float value, unsigned Pos);
    float circBufGet(unsigned ind) const { return buf[(first + ind) % length]; }
    void circBufReset();
    void circBufShow() const;
    float circBufAverage() const;
    float circBufSum() const;
};

#endif
