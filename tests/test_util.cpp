/*
 * Tests for the util module: the error formatter, the error message handler, per-thread console
 * output captures with an observer, the text file helpers, the key readers and the numeric
 * helpers. CaptureErrors swaps in a handler that appends each message to a vector reached through
 * g_captured, and puts the old handler back when it is destroyed. Fmt runs ErrorFormat on its
 * variadic arguments. TempFile writes fixtures into a per-process temporary directory. Output that
 * reaches stdout or stderr is checked with gtest's stream capture.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CapturedErrors.h"
#include "util.h"

namespace fs = std::filesystem;

namespace {

// Capture dereferences this pointer without a check, so the handler may only run while a
// CaptureErrors object is alive.
std::vector<std::string>* g_captured = nullptr;
void Capture(const char* text) { g_captured->push_back(text); }

// Installs a capturing handler for the lifetime of the object.
struct CaptureErrors {
    std::vector<std::string> messages;
    ErrorMessageHandler previous;
    // The pointer is set before the handler is installed, and the destructor reverses the order,
    // so Capture never runs while the pointer is null.
    CaptureErrors() {
        g_captured = &messages;
        previous = SetErrorMessageHandler(&Capture);
    }
    ~CaptureErrors() {
        SetErrorMessageHandler(previous);
        g_captured = nullptr;
    }
};

// The result is cut to fit 512 bytes: at most 511 characters plus the terminator, as
// NeverWritesPastItsBuffer shows.
std::string Fmt(const char* format, ...) {
    char buf[512];
    va_list args;
    va_start(args, format);
    ErrorFormat(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

// The process id in the directory name keeps parallel runs apart. Binary mode writes "\r\n" to
// disk unchanged, which the CrLf test depends on.
fs::path TempFile(const std::string& name, const std::string& content) {
    fs::path dir = fs::temp_directory_path() / ("orvex_util_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << content;
    return p;
}

}  // namespace

TEST(ErrorFormatter, ConversionsPaddingAndUnknowns) {
    // An unknown conversion consumes no argument. In "[%f]%d" with 7, the %f is dropped and 7 goes
    // to %d, giving "[]7". In "%1.2f", the 1 is read as a width, "." is dropped as unknown, and
    // "2f" stays literal. Zero padding puts the sign first: -42 at width 5 becomes "-0042".
    struct { std::string got, want; } cases[] = {
        {Fmt("%5s|", "ab"), "   ab|"},
        {Fmt("%-5s|", "ab"), "ab   |"},
        {Fmt("%05s", "ab"), "000ab"},
        {Fmt("%05d", 42), "00042"},
        {Fmt("%05d", -42), "-0042"},
        {Fmt("%5d", -42), "  -42"},
        {Fmt("%-5d|", -42), "-42  |"},
        {Fmt("%x %X", 255, 255), "ff FF"},
        {Fmt("%d", 0), "0"},
        {Fmt("%u", -1), "4294967295"},
        {Fmt("%d", -2147483647 - 1), "-2147483648"},
        {Fmt("%c", 65), "A"},
        {Fmt("%s", (const char*)nullptr), "(null)"},
        {Fmt("100%%"), "100%"},
        {Fmt("end%"), "end"},
        {Fmt("[%f]%d", 7), "[]7"},
        {Fmt("%1.2f"), "2f"},
        {Fmt("%lf"), "f"},
        {Fmt("%.3d"), "3d"},
        {Fmt("%s and %d", "text", 12), "text and 12"},
    };
    // Each pair is compared on its own, so a failure shows which output differs.
    for (auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(ErrorFormatter, ArgumentsKeepTheirRealWidthOn64Bit) {
    // A pointer after an int must be read as a pointer, not as a 32-bit value.
    const char* name = "sala.txt";
    EXPECT_EQ(Fmt("%d %s %u %s", 3, name, 7u, name), "3 sala.txt 7 sala.txt");
}

TEST(ErrorFormatter, NeverWritesPastItsBuffer) {
    std::string longText(2000, 'x');
    char buf[520];
    memset(buf, '#', sizeof buf);
    // Only 512 of the 520 bytes are offered, and the rest stay '#' to reveal any overrun. The
    // return is the 511 characters actually written, not the 2000 requested.
    int n = ErrorFormat(buf, 512, "%s", longText.c_str());
    EXPECT_EQ(n, 511);
    EXPECT_EQ(buf[511], '\0');
    EXPECT_EQ(buf[512], '#');
    char small[4];
    // With 4 bytes, only "123" and the terminator fit.
    ErrorFormat(small, sizeof small, "%d", 123456);
    EXPECT_STREQ(small, "123");
}

TEST(ErrorMessage, KeepsLongNamesWhole) {
    CaptureErrors cap;
    const std::string name(3000, 'n');
    // At 3000 characters the name is longer than any 512-byte buffer, yet the message must arrive
    // whole.
    ErrorMessage("Layer [%s] associated to source [%d] is not defined", name.c_str(), 7);
    ASSERT_EQ(cap.messages.size(), 1u);
    EXPECT_EQ(cap.messages[0], "Layer [" + name + "] associated to source [7] is not defined");
}

TEST(ErrorMessage, GoesThroughTheHandlerFromAnyThread) {
    CaptureErrors cap;
    ErrorMessage("value %d of %s", 5, "x");
    // Text given with no arguments comes through unchanged, "%d" included.
    char raw[] = "literal %d";
    ErrorMessage(raw);
    // The worker thread's message reaches the same handler as the main thread's messages.
    std::thread t([] { ErrorMessage("from worker %d", 1); });
    t.join();
    ASSERT_EQ(cap.messages.size(), 3u);
    EXPECT_EQ(cap.messages[0], "value 5 of x");
    EXPECT_EQ(cap.messages[1], "literal %d");
    EXPECT_EQ(cap.messages[2], "from worker 1");
}

TEST(ErrorMessage, DefaultHandlerWritesToStandardError) {
    testing::internal::CaptureStderr();
    ErrorMessage("boom %d", 1);
    // The default handler adds the "Error: " prefix and a newline.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: boom 1\n");
}

TEST(ConsoleOutput, CaptureKeepsTextAndMessagesInOrderUntilFlushed) {
    CaptureErrors cap;
    testing::internal::CaptureStdout();
    {
        TOutputCapture out;
        // While the capture is open, both printed text and error messages are held back. Close
        // stops the capture, and only Flush prints the text and passes the held messages to the
        // handler.
        out.Open();
        utilPrintf("first %d\n", 1);
        ErrorMessage("trouble %d", 2);
        utilPrintf("%s\n", std::string(2000, 'x').c_str());  // beyond the small buffer
        utilFlushOutput();
        out.Close();
        utilPrintf("after close\n");
        EXPECT_TRUE(cap.messages.empty());
        EXPECT_EQ(out.Text(), "first 1\n" + std::string(2000, 'x') + "\n");
        out.Flush();
        EXPECT_EQ(out.Text(), "");
    }
    // "after close" comes first because the captured text reaches stdout only at out.Flush().
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "after close\nfirst 1\n" + std::string(2000, 'x') + "\n");
    ASSERT_EQ(cap.messages.size(), 1u);
    EXPECT_EQ(cap.messages[0], "trouble 2");
}

TEST(ConsoleOutput, CapturesBelongToTheirThreadAndNest) {
    // Each capture sees only what its own thread prints while it is the innermost open one. "d"
    // goes back to outer once inner closes, and the worker's "c" goes only to other.
    TOutputCapture outer, inner, other;
    outer.Open();
    utilPrintf("a");
    inner.Open();
    utilPrintf("b");
    std::thread t([&other] {
        utilPrintf("%s", "");  // no capture on this thread: nothing to see
        other.Open();
        utilPrintf("c");
        other.Close();
    });
    t.join();
    inner.Close();
    utilPrintf("d");
    outer.Close();
    EXPECT_EQ(outer.Text(), "ad");
    EXPECT_EQ(inner.Text(), "b");
    EXPECT_EQ(other.Text(), "c");
    testing::internal::CaptureStdout();
    outer.Flush();
    inner.Flush();
    other.Flush();
    // The stdout order follows the order of the Flush calls, not the order of printing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "adbc");
}

namespace {
std::string g_observed;
// The observer gets a pointer and a length, so the text is appended by length.
void Observe(const char* text, size_t length) { g_observed.append(text, length); }
}  // namespace

// An observer sees the text as it goes to standard output: printed at once,
// or when its capture is flushed; removed, it sees no more.
TEST(ConsoleOutput, AnObserverSeesTheTextAsItIsWritten) {
    g_observed.clear();
    testing::internal::CaptureStdout();
    // No observer is set at first. The call returns the one it replaces.
    EXPECT_EQ(SetOutputObserver(&Observe), nullptr);
    utilPrintf("Warning: %d\n", 1);
    TOutputCapture out;
    out.Open();
    utilPrintf("%s\n", std::string(600, 'y').c_str());  // beyond the small buffer
    out.Close();
    // The 600 captured characters are not observed at Close, only at Flush.
    EXPECT_EQ(g_observed, "Warning: 1\n");
    out.Flush();
    EXPECT_EQ(SetOutputObserver(nullptr), &Observe);
    utilPrintf("unseen\n");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_observed, "Warning: 1\n" + std::string(600, 'y') + "\n");
    // Everything the observer saw went to stdout, and the text printed after removing it went only
    // to stdout.
    EXPECT_EQ(printed, g_observed + "unseen\n");
}

TEST(ConsoleOutputDeathTest, AnExitShowsWhatTheThreadCaptured) {
    // The process exits with the capture still open, and stderr must still show the held error
    // message.
    EXPECT_EXIT(
        {
            TOutputCapture out;
            out.Open();
            utilPrintf("pair text\n");
            ErrorMessage("fatal trouble");
            exit(1);
        },
        testing::ExitedWithCode(1), "Error: fatal trouble");
}

// The prefix is left out only when the text starts with the case-sensitive word "Error" followed
// by the end of text, a space or a colon. "Errors" and "error:" still get "Error: ".
TEST(ErrorMessage, DefaultHandlerWritesOnePrefix) {
    struct Case {
        const char* text;
        const char* line;
    } cases[] = {
        {"Error: Material 'M' was not found.", "Error: Material 'M' was not found.\n"},
        {"Error writing x.txt: nothing written", "Error writing x.txt: nothing written\n"},
        {"Error", "Error\n"},
        {"Errors in line 3", "Error: Errors in line 3\n"},
        {"error: lower case", "Error: error: lower case\n"},
        {"No Error here", "Error: No Error here\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        // Passing the text through "%s" keeps its content from being read as a format.
        ErrorMessage("%s", c.text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }
}

TEST(TextFiles, OpenReportsReadingOrWriting) {
    CaptureErrors cap;
    // Each failed open returns null and reports one message. Mode "rt" gives the reading message,
    // and both "wt" and "at" give the writing one.
    EXPECT_EQ(utilOpenFile("/nonexistent/dir/file.txt", "rt"), nullptr);
    EXPECT_EQ(utilOpenFile("/nonexistent/dir/file.txt", "wt"), nullptr);
    EXPECT_EQ(utilOpenFile("/nonexistent/dir/file.txt", "at"), nullptr);
    ASSERT_EQ(cap.messages.size(), 3u);
    EXPECT_EQ(cap.messages[0], "\n O arquivo /nonexistent/dir/file.txt nao pode ser aberto para leitura!\n");
    EXPECT_NE(cap.messages[1].find("escrita"), std::string::npos);
    EXPECT_NE(cap.messages[2].find("escrita"), std::string::npos);
    EXPECT_FALSE(utilFileExist("/nonexistent/dir/file.txt"));
    fs::path p = TempFile("size.txt", "12345");
    EXPECT_TRUE(utilFileExist(p.c_str()));
    EXPECT_EQ(utilGetFileSize(p.c_str()), 5);
}

// A written stream's close tells whether everything reached the file: a
// full device (/dev/full) fails a write that stayed in the buffer and one
// that went out at once alike.
TEST(TextFiles, CloseOfAWrittenStreamGivesTheReasonOfAFailedWrite) {
    // Ten bytes stay in the stdio buffer, so the full device fails only at the close. A megabyte
    // goes out during fwrite and fails there. Either way utilCloseWritten returns the errno, and
    // it returns 0 on success and for a null stream.
    const struct {
        const char* path;
        size_t bytes;
        int err;
    } cases[] = {
        {"/dev/full", 10, ENOSPC},
        {"/dev/full", 1 << 20, ENOSPC},
        {"/dev/null", 1 << 20, 0},
    };
    const std::string text(1 << 20, 'x');
    for (const auto& c : cases) {
        FILE* f = fopen(c.path, "w");
        // GTEST_SKIP leaves the whole test, so the remaining cases are skipped too.
        if (f == nullptr) GTEST_SKIP() << c.path << " is not there";
        fwrite(text.data(), 1, c.bytes, f);
        EXPECT_EQ(utilCloseWritten(f), c.err) << c.path << " " << c.bytes;
    }
    EXPECT_EQ(utilCloseWritten(nullptr), 0);
}

TEST(TextFiles, FileSizeOfMissingFileIsRefused) {
    CapturedErrors errors;
    EXPECT_EQ(utilGetFileSize("/nonexistent/file"), -1);
    // On failure, the last captured error is printed to explain it.
    EXPECT_TRUE(errors.Contains("Error Opening File /nonexistent/file")) << errors.Last();
}

TEST(TextFiles, SearchesAndLineReadingHandleCrLf) {
    fs::path p = TempFile("busca.txt", "first\r\n<PLANES>\r\nx\r\n");
    FILE* f = fopen(p.c_str(), "rt");
    char temp[200];
    // The first search matches "PLANES" inside a line and copies that line with "\r\n" made "\n".
    // The second call starts after that line and finds nothing, so it returns 0. Searches advance
    // the stream, hence each rewind. utilBuscaExata needs the whole line to equal the key, so
    // plain "PLANES" fails.
    EXPECT_EQ(utilBusca(f, "PLANES", temp), 1);
    EXPECT_STREQ(temp, "<PLANES>\n");
    EXPECT_EQ(utilBusca(f, "PLANES", temp), 0);
    rewind(f);
    EXPECT_EQ(utilBuscaExata(f, "<PLANES>", temp), 1);
    rewind(f);
    EXPECT_EQ(utilBuscaExata(f, "PLANES", temp), 0);
    rewind(f);
    std::string line;
    std::vector<std::string> lines;
    while (utilReadLine(f, line)) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "<PLANES>", "x"}));
    fclose(f);

    // The 5000-character line must come back whole. A last line without a newline is still
    // returned, and the next call returns false at end of file.
    std::string longLine(5000, 'a');
    fs::path q = TempFile("long.txt", longLine + "\nlast");
    f = fopen(q.c_str(), "rt");
    ASSERT_TRUE(utilReadLine(f, line));
    EXPECT_EQ(line.size(), 5000u);
    ASSERT_TRUE(utilReadLine(f, line));
    EXPECT_EQ(line, "last");
    EXPECT_FALSE(utilReadLine(f, line));
    fclose(f);
}

TEST(TextFiles, LineItemCount) {
    // The expectations match counting each space and each newline: "a b" gives 1, and "a  b\n"
    // gives 3.
    EXPECT_EQ(utilGetNumLineItems("a b c\n"), 3);
    EXPECT_EQ(utilGetNumLineItems(""), 0);
    EXPECT_EQ(utilGetNumLineItems("a b"), 1);
    EXPECT_EQ(utilGetNumLineItems("a  b\n"), 3);
}

TEST(TextFiles, KeyReaders) {
    // The commented "# RAYS = 1" line does not supply the value, so 2000 is read. "TEMP=21.5" has
    // no spaces around "=". A 4-byte buffer cuts "sala grande" to "sal".
    fs::path p = TempFile("keys.txt", "# RAYS = 1\r\nRAYS = 2000\r\nTEMP=21.5\r\nNAME = sala grande\r\n");
    EXPECT_EQ(utilReadIntValueData("RAYS", p.c_str()), 2000);
    EXPECT_FLOAT_EQ(utilReadFloatValueData("TEMP", p.c_str()), 21.5f);
    char small[4];
    utilReadCharValueData("NAME", p.c_str(), small, sizeof small);
    EXPECT_STREQ(small, "sal");
    char value[64];
    testing::internal::CaptureStdout();
    // A missing key gives -1, -1.0f or "NULL", and the notice is printed to stdout rather than
    // sent to the handler.
    EXPECT_EQ(utilReadIntValueData("MISSING", p.c_str()), -1);
    EXPECT_EQ(utilReadFloatValueData("MISSING", p.c_str()), -1.0f);
    utilReadCharValueData("MISSING", p.c_str(), value, sizeof value);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_STREQ(value, "NULL");
    EXPECT_NE(out.find("utilReadIntValueData : Value 'MISSING' not found"), std::string::npos);
    EXPECT_NE(out.find("RETURNING NULL"), std::string::npos);
    CaptureErrors cap;
    EXPECT_EQ(utilReadIntValueData("RAYS", "/nonexistent/file"), -1);
}

TEST(Numbers, ExtremesSignsAndBits) {
    float d[] = {1, -7, 3, 3};
    // The value 3 appears at indices 2 and 3, and utilGetMaxIndex gives the first. With no values,
    // the results are 0, -INFINITY and INFINITY.
    EXPECT_EQ(utilGetMaxAbs(d, 4), 7);
    EXPECT_EQ(utilGetMax(d, 4), 3);
    EXPECT_EQ(utilGetMin(d, 4), -7);
    EXPECT_EQ(utilGetMaxIndex(d, 4), 2u);
    EXPECT_EQ(utilGetMaxAbs(d, 0), 0);
    EXPECT_EQ(utilGetMax(d, 0), -INFINITY);
    EXPECT_EQ(utilGetMin(d, 0), INFINITY);
    TPoint3D pts[] = {TPoint3D::Make(1, 5, 9), TPoint3D::Make(-2, 7, -9)};
    // Points are compared per coordinate on x and y: max (1, 7), min (-2, 5). The z of both
    // results is 0.
    EXPECT_EQ(utilGetMax(pts, 2), TPoint3D::Make(1, 7, 0));
    EXPECT_EQ(utilGetMin(pts, 2), TPoint3D::Make(-2, 5, 0));
    // Zero counts as positive.
    EXPECT_EQ(utilSign(0.0f), 1.0f);
    EXPECT_EQ(utilSign(-0.5f), -1.0f);
    for (int i = 0; i < 100; i++) EXPECT_EQ(std::fabs(utilRandSign()), 1.0f);
    // The extra digits are cut toward zero, so -2.567 at one digit is -2.5, not -2.6.
    EXPECT_FLOAT_EQ(utilPrecision(3.14159f, 2), 3.14f);
    EXPECT_FLOAT_EQ(utilPrecision(-2.567f, 1), -2.5f);
    EXPECT_EQ(utilBigToLittleEndian((short)0x1234), (short)0x3412);
    unsigned bits[4];
    // The bits come most significant first: 6 in 4 bits is 0110. The string form has no
    // terminator, so exactly 4 characters are compared.
    utilInt2Binary(6, 4, bits);
    EXPECT_EQ(std::vector<unsigned>(bits, bits + 4), (std::vector<unsigned>{0, 1, 1, 0}));
    char s[4];
    utilInt2BinaryString(6, 4, s);
    EXPECT_EQ(std::string(s, 4), "0110");
}
