/*
 * Checks that TCircBuf keeps a fixed ring of floats where each insert overwrites the oldest slot
 * and moves first on, reads by offset from first, and handles raw writes, reset, zero length and
 * copies as the asserts show.
 */
#include <gtest/gtest.h>

#include "TCircBuf.h"

TEST(TCircBuf, InsertGetAndRawPositions) {
    TCircBuf b(3);
    EXPECT_EQ(b.circBufAverage(), 0.0f);
    // The fourth insert overwrites slot 0 and first moves to 1, so offset 0 reads 2 and offset 2
    // reads 4; the sum is 9, the average 3.
    for (float v : {1.f, 2.f, 3.f, 4.f}) b.circBufInsert(v);
    EXPECT_EQ(b.first, 1u);
    EXPECT_EQ(b.buf[0], 4);
    EXPECT_EQ(b.buf[1], 2);
    EXPECT_EQ(b.buf[2], 3);
    EXPECT_EQ(b.circBufGet(0), 2);
    EXPECT_EQ(b.circBufGet(2), 4);
    EXPECT_EQ(b.circBufSum(), 9);
    EXPECT_EQ(b.circBufAverage(), 3);

    b.circBufInsertAtPos(7, 1);
    EXPECT_EQ(b.buf[1], 7);
    EXPECT_EQ(b.first, 1u);
    testing::internal::CaptureStdout();
    // Slot 3 is past the last of three, so the value is refused and the sum stays 4 + 7 + 3 = 14.
    b.circBufInsertAtPos(9, 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Nao e' possivel inserir o valor na posicao 3");
    EXPECT_EQ(b.circBufSum(), 14);

    b.circBufReset();
    EXPECT_EQ(b.first, 0u);
    EXPECT_EQ(b.circBufSum(), 0);
}

TEST(TCircBuf, ZeroLengthIsRefusedAndCopiesAreDeep) {
    TCircBuf z(0);
    EXPECT_EQ(z.length, 1u);
    z.circBufInsert(5);
    EXPECT_EQ(z.circBufGet(0), 5);

    TCircBuf a(2);
    a.circBufInsert(1);
    TCircBuf c(a);
    c.circBufInsert(8);
    EXPECT_EQ(a.circBufSum(), 1);
    EXPECT_EQ(c.circBufSum(), 9);
    a = c;
    EXPECT_EQ(a.circBufSum(), 9);

    a.circBufDestroy();  // destructor must not free again
    EXPECT_EQ(a.length, 0u);
}
