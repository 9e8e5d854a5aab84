/*
 * Routes the program's text in two ways: error messages, which a small bounded formatter builds
 * and one locked, replaceable handler shows, and ordinary output to standard output, which an
 * optional observer also sees. A thread can open a TOutputCapture that stacks over any capture it
 * already has; while it is open, that thread's messages and output are queued in their order and
 * only reach the handler and standard output when the capture is flushed. The rest are standalone
 * helpers: readers for "name = value" settings and line searches in text files, whole-buffer
 * reads, and small numeric utilities.
 */
#include "util.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <new>
#include <typeinfo>
#include <mutex>
#include <system_error>
#include <vector>

// ---------------------------------------------------------------- messages

namespace {

// Starting size of the buffer ErrorText formats into; a longer message makes it grow in fourfold
// steps.
const size_t kMessageSize = 512;

void DefaultErrorHandler(const char* text) { utilPrintErrorLine(stderr, text); }

// It is swapped and called only under g_messageLock, so messages from several threads never
// interleave, and a replacement never lands while a message is being shown.
std::atomic<ErrorMessageHandler> g_handler{&DefaultErrorHandler};
std::mutex g_messageLock;

// The calling thread's open output capture, if any.
thread_local TOutputCapture* t_capture = nullptr;

void HandMessage(const char* text) {
    std::lock_guard<std::mutex> lock(g_messageLock);
    g_handler.load()(text);
}

// A capture queues the message, marked as one, so its Flush later hands it over at its place among
// the captured output.
void ShowMessage(const char* text) {
    if (t_capture != nullptr)
        t_capture->Add(text, strlen(text), true);
    else
        HandMessage(text);
}

// Output cursor of the formatter: never writes past the buffer.
struct Out {
    char* buf;
    size_t size;
    size_t len;
    // Stops at size - 1, so ErrorFormat can always write the terminator at buf[len]; with size 4,
    // "abcdef" leaves "abc".
    void put(char c) {
        if (len + 1 < size) buf[len++] = c;
    }
};

const int PAD_RIGHT = 1;
const int PAD_ZERO = 2;

// Pads to width on the left, or on the right with PAD_RIGHT; "7" at width 3 gives "  7", or "007"
// with PAD_ZERO.
void prints(Out& out, const char* string, int width, int pad) {
    char padchar = ' ';
    if (width > 0) {
        int len = (int)strlen(string);
        // A string as long as the field or longer gets no padding and is never shortened here;
        // only the buffer limit cuts it.
        if (len >= width)
            width = 0;
        else
            width -= len;
        if (pad & PAD_ZERO) padchar = '0';
    }
    if (!(pad & PAD_RIGHT))
        for (; width > 0; --width) out.put(padchar);
    for (; *string; ++string) out.put(*string);
    for (; width > 0; --width) out.put(padchar);
}

// Writes digits backwards from the end of print_buf; 12 bytes hold the 10 decimal digits of a
// 32-bit value, a sign and the terminator.
void printi(Out& out, unsigned int u, bool negative, int base, int width, int pad, char letbase) {
    char print_buf[12];
    // Zero needs this case because the digit loop would write no digit for it.
    if (u == 0 && !negative) {
        prints(out, "0", width, pad);
        return;
    }
    char* s = print_buf + sizeof(print_buf) - 1;
    *s = '\0';
    while (u) {
        unsigned int t = u % base;
        // Digits above 9 become letters: for 255 in base 16 with 'a', each remainder 15 becomes
        // 'f', giving "ff".
        if (t >= 10) t += letbase - '0' - 10;
        *--s = (char)(t + '0');
        u /= base;
    }
    if (negative) {
        // With zero padding the sign is written first and the field shrinks by one, so -5 at width
        // 4 gives "-005"; otherwise the sign joins the digits and spaces lead: "  -5".
        if (width && (pad & PAD_ZERO)) {
            out.put('-');
            --width;
        } else {
            *--s = '-';
        }
    }
    prints(out, s, width, pad);
}

}  // namespace

// Takes %s, %d, %u, %x, %X and %c, each with an optional '-' or '0' flag and a width, and nothing
// else. It returns the count of characters actually written, at most outSize - 1, not the length
// the full text would need. A null or zero-sized buffer returns 0 and is left untouched.
int ErrorFormat(char* outBuf, size_t outSize, const char* format, va_list args) {
    if (!outBuf || outSize == 0) return 0;
    Out out{outBuf, outSize, 0};
    for (; format && *format; ++format) {
        if (*format != '%') {
            out.put(*format);
            continue;
        }
        ++format;
        // A lone '%' at the end of the format ends the output.
        if (*format == '\0') break;
        if (*format == '%') {
            out.put('%');
            continue;
        }
        int width = 0, pad = 0;
        if (*format == '-') {
            ++format;
            pad = PAD_RIGHT;
        }
        while (*format == '0') {
            ++format;
            pad |= PAD_ZERO;
        }
        for (; *format >= '0' && *format <= '9'; ++format) width = width * 10 + (*format - '0');
        switch (*format) {
            case 's': {
                const char* s = va_arg(args, const char*);
                prints(out, s ? s : "(null)", width, pad);
                break;
            }
            case 'd': {
                int v = va_arg(args, int);
                // The magnitude is taken in unsigned arithmetic, so INT_MIN does not overflow: 0u
                // - 0x80000000 is 0x80000000.
                unsigned int mag = v < 0 ? 0u - (unsigned int)v : (unsigned int)v;
                printi(out, mag, v < 0, 10, width, pad, 'a');
                break;
            }
            case 'u':
                printi(out, va_arg(args, unsigned int), false, 10, width, pad, 'a');
                break;
            case 'x':
                printi(out, va_arg(args, unsigned int), false, 16, width, pad, 'a');
                break;
            case 'X':
                printi(out, va_arg(args, unsigned int), false, 16, width, pad, 'A');
                break;
            case 'c': {
                char scr[2];
                scr[0] = (char)va_arg(args, int);
                scr[1] = '\0';
                prints(out, scr, width, pad);
                break;
            }
            case '\0':
                // This covers formats that end after a flag or a width, such as "%05".
                --format;  // the loop's increment meets the terminator
                break;
            default:
                // Unknown conversion: nothing printed, no argument consumed.
                break;
        }
    }
    // put never lets len reach size, so the terminator stays inside the buffer.
    out.buf[out.len] = '\0';
    return (int)out.len;
}

int ErrorFormat(char* out, size_t outSize, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = ErrorFormat(out, outSize, format, args);
    va_end(args);
    return n;
}

ErrorMessageHandler SetErrorMessageHandler(ErrorMessageHandler handler) {
    std::lock_guard<std::mutex> lock(g_messageLock);
    // A null handler brings back the default one, which writes the line to stderr. The previous
    // handler is returned.
    return g_handler.exchange(handler ? handler : &DefaultErrorHandler);
}

// ErrorFormat only reports what it wrote, so a result that fills the buffer (n + 1 == size) may
// have been cut. It is then formatted again from a fresh va_copy in a buffer of 2048, then 8192
// and so on. A message of exactly 511 characters also takes one retry.
std::string ErrorText(const char* format, va_list args) {
    std::vector<char> buffer(kMessageSize);
    for (;;) {
        va_list copy;
        va_copy(copy, args);
        const int n = ErrorFormat(buffer.data(), buffer.size(), format, copy);
        va_end(copy);
        if ((size_t)n + 1 < buffer.size()) return std::string(buffer.data(), (size_t)n);
        buffer.resize(buffer.size() * 4);  // it may have been cut: again, with room to spare
    }
}

// typeid matches only the exact dynamic type, so a type derived from std::bad_alloc is not
// counted.
bool RanOutOfMemory(const std::exception& e) { return typeid(e) == typeid(std::bad_alloc); }

void ErrorMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = ErrorText(format, args);
    va_end(args);
    ShowMessage(text.c_str());
}

// Always returns 1; a null text is shown as "(null)".
int ErrorMessage(char* Msg) {
    ShowMessage(Msg ? Msg : "(null)");
    return 1;
}

// ---------------------------------------------------------------- console output
namespace {
std::atomic<OutputObserver> g_outputObserver{nullptr};

// Text on its way to standard output.
void WriteOutput(const char* text, size_t length) {
    fwrite(text, 1, length, stdout);
    // The observer sees each piece after it has been written to stdout.
    if (OutputObserver observer = g_outputObserver.load()) observer(text, length);
}
}  // namespace

OutputObserver SetOutputObserver(OutputObserver observer) { return g_outputObserver.exchange(observer); }

// Without a capture or an observer, it formats straight to stdout. Otherwise it formats into 512
// bytes; because vsnprintf returns the full length, a longer text is formatted again from the
// saved copy into a heap buffer. A negative result passes nothing on.
int utilPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n;
    if (t_capture == nullptr && g_outputObserver.load() == nullptr) {
        n = vfprintf(stdout, format, args);
    } else {
        char small[512];
        va_list again;
        va_copy(again, args);
        n = vsnprintf(small, sizeof small, format, args);
        std::vector<char> big;
        const char* text = small;
        if (n >= (int)sizeof small) {
            big.resize((size_t)n + 1);
            vsnprintf(big.data(), big.size(), format, again);
            text = big.data();
        }
        if (n > 0) {
            if (t_capture != nullptr)
                t_capture->Add(text, (size_t)n, false);
            else
                WriteOutput(text, (size_t)n);
        }
        va_end(again);
    }
    va_end(args);
    return n;
}

void utilFlushOutput() {
    // A capturing thread's text is not on stdout yet; only the capture's Flush writes and flushes
    // it.
    if (t_capture == nullptr) fflush(stdout);
}

// Whatever is still queued is shown when the capture ends.
TOutputCapture::~TOutputCapture() {
    if (open_) Close();
    Flush();
}

namespace {
// A process that ends through exit() (only the console viewer still ends it
// so) while a thread captures its output: what that thread has captured is
// shown before the process ends.
void FlushCaptureAtExit() {
    if (t_capture != nullptr) t_capture->Flush();
}
}  // namespace

// Opening again does nothing. The capture this one covers is kept in outer_ and restored by Close.
// The exit hook is registered once for the whole process.
void TOutputCapture::Open() {
    if (open_) return;
    static std::once_flag registered;
    std::call_once(registered, [] { atexit(FlushCaptureAtExit); });
    outer_ = t_capture;
    t_capture = this;
    open_ = true;
}

void TOutputCapture::Close() {
    // Only the thread's innermost capture can close; closing an outer one while an inner one is
    // open does nothing.
    if (!open_ || t_capture != this) return;
    t_capture = outer_;
    outer_ = nullptr;
    open_ = false;
}

void TOutputCapture::Add(const char* text, size_t length, bool message) {
    // Consecutive plain output joins into one piece, while each message gets its own, so the order
    // of output and messages is kept.
    if (!message && !pieces_.empty() && !pieces_.back().message) {
        pieces_.back().text.append(text, length);
        return;
    }
    pieces_.push_back(Piece{message, std::string(text, length)});
}

// Pieces go straight to stdout and the handler, bypassing any outer capture. stdout is flushed
// before each message, so output queued ahead of it appears first.
void TOutputCapture::Flush() {
    for (const Piece& p : pieces_) {
        if (p.message) {
            fflush(stdout);
            HandMessage(p.text.c_str());
        } else {
            WriteOutput(p.text.data(), p.text.size());
        }
    }
    if (!pieces_.empty()) fflush(stdout);
    pieces_.clear();
}

// Returns the captured output only; messages are left out.
std::string TOutputCapture::Text() const {
    std::string all;
    for (const Piece& p : pieces_)
        if (!p.message) all += p.text;
    return all;
}

void utilPrintErrorLine(FILE* out, const char* text) {
    if (!text) text = "(null)";
    // A text that opens with the word itself ("Error: ...", "Error writing
    // ...") gets no second one.
    const bool prefixed = strncmp(text, "Error", 5) == 0 && !isalpha((unsigned char)text[5]);
    // "Errors found" still gets the prefix, because text[5] is a letter.
    fprintf(out, "%s%s\n", prefixed ? "" : "Error: ", text);
    fflush(out);
}

// ---------------------------------------------------------------- text files

FILE* utilOpenFile(const char* arquivo, const char* modo) {
    // On failure it reports through ErrorMessage whether the file was opened for writing (a 'w' or
    // 'a' in the mode) or for reading, then returns null; "r+" counts as reading.
    FILE* f = fopen(arquivo, modo);
    if (!f) {
        bool writing = modo && (strchr(modo, 'w') || strchr(modo, 'a'));
        ErrorMessage("\n O arquivo %s nao pode ser aberto para %s!\n", arquivo, writing ? "escrita" : "leitura");
    }
    return f;
}

// The file is always closed. The result is 0 for success or a null file; otherwise it is the
// earliest known error number, with fclose's used only when nothing failed before it, and EIO when
// errno gives none.
int utilCloseWritten(FILE* f) {
    if (f == nullptr) return 0;
    int err = 0;
    if (ferror(f)) {
        // A write failed earlier: its data is still buffered, and a retry
        // says why (the error number of that write may have been overwritten).
        err = errno != 0 ? errno : EIO;
        clearerr(f);
        errno = 0;
        if (fflush(f) != 0) err = errno != 0 ? errno : EIO;
    } else if (fflush(f) != 0) {
        err = errno != 0 ? errno : EIO;
    }
    if (fclose(f) != 0 && err == 0) err = errno != 0 ? errno : EIO;
    return err;
}

std::string utilReason(int err) { return strerror(err); }

std::string utilLimitedText(const char* what, const char* typed, const char* stored, const char* range) {
    return std::string(what) + " " + typed + " was limited to " + stored + " (" + range + ")";
}

std::string utilLimitedText(const char* what, const char* typed, double stored, const char* range) {
    char value[64];
    // The stored value is shown with two decimals: 3.14159 becomes "3.14".
    snprintf(value, sizeof value, "%1.2f", stored);
    return utilLimitedText(what, typed, value, range);
}

bool utilFileExist(const char* arquivo) {
    // Existence is tested by opening for reading, so a file that exists but cannot be read counts
    // as missing.
    FILE* f = fopen(arquivo, "r");
    if (!f) return false;
    fclose(f);
    return true;
}

long utilGetFileSize(const char* FileName) {
    std::error_code ec;
    auto size = std::filesystem::file_size(FileName, ec);
    // Any filesystem error, a missing file among them, gives -1 and a message.
    if (ec) {
        ErrorMessage("utilGetFileSize : Error Opening File %s\n", FileName);
        return -1;
    }
    return (long)size;
}

void utilChomp(char* s) {
    size_t n = strlen(s);
    while (n > 0 && (s[n - 1] == '\n' || s[n - 1] == '\r')) s[--n] = '\0';
}

// Returns true when any character was read, so a blank line and a last line without '\n' are still
// lines; it returns false only at immediate end of file. One trailing '\r' is dropped.
bool utilReadLine(FILE* fid, std::string& line) {
    line.clear();
    int c;
    bool any = false;
    flockfile(fid);  // once for the line, not once per character
    while ((c = getc_unlocked(fid)) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back((char)c);
    }
    funlockfile(fid);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

// Drops a '\r' that precedes the line's '\n' (Windows line ends).
static void DropCarriageReturn(char* s) {
    size_t n = strlen(s);
    if (n >= 2 && s[n - 2] == '\r' && s[n - 1] == '\n') {
        s[n - 2] = '\n';
        s[n - 1] = '\0';
    } else if (n >= 1 && s[n - 1] == '\r') {
        s[n - 1] = '\0';
    }
}

// temp needs 200 bytes; longer lines are read in pieces of 199 characters, so a text split between
// two pieces is not found. A match returns 1 with the line left in temp and the file positioned
// after it.
int utilBusca(FILE* fid, const char* texto, char* temp) {
    while (!feof(fid)) {
        if (!fgets(temp, 200, fid)) return 0;
        DropCarriageReturn(temp);
        if (strstr(temp, texto)) return 1;
    }
    return 0;
}

int utilBusca(FILE* fid, const char* texto) {
    char temp[201];
    return utilBusca(fid, texto, temp);
}

int utilBuscaExata(FILE* fid, const char* texto, char* temp) {
    while (!feof(fid)) {
        if (!fgets(temp, 200, fid)) return 0;
        utilChomp(temp);
        // Unlike utilBusca, the whole line must equal texto once its line end is stripped.
        if (strcmp(temp, texto) == 0) return 1;
    }
    return 0;
}

// Counts spaces and newlines, not items: "1 2 3" gives 2.
int utilGetNumLineItems(std::string line) {
    int n = 0;
    for (char c : line)
        if (c == ' ' || c == '\n') n++;
    return n;
}

namespace {
// Finds the value of VarName in FileName: the text after the first '=' of the
// first line (not starting with '#') containing VarName, up to a blank or line end.
bool FindKeyValue(const char* VarName, const char* FileName, std::string& value) {
    FILE* f = utilOpenFile(FileName, "rt");
    if (!f) return false;
    std::string line;
    bool found = false;
    while (utilReadLine(f, line)) {
        // VarName is matched anywhere in the line, so "RAYS" also matches a "MAXRAYS = 5" line,
        // and the first such line decides.
        if (line.empty() || line[0] == '#' || line.find(VarName) == std::string::npos) continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        size_t b = line.find_first_not_of(' ', eq + 1);
        if (b == std::string::npos) {
            value.clear();
        } else {
            // The value ends at the first blank: "X = a b" gives "a", and an empty value after '='
            // still counts as found.
            size_t e = line.find_first_of(" \n", b);
            value = line.substr(b, e == std::string::npos ? std::string::npos : e - b);
        }
        found = true;
        break;
    }
    fclose(f);
    return found;
}
}  // namespace

int utilReadIntValueData(const char* VarName, const char* FileName) {
    std::string v;
    // A missing key and a stored -1 both return -1; text that is not a number gives 0 through
    // atoi.
    if (FindKeyValue(VarName, FileName, v)) return atoi(v.c_str());
    printf("utilReadIntValueData : Value '%s' not found in file '%s'\n RETURNING -1\n", VarName, FileName);
    return -1;
}

float utilReadFloatValueData(const char* VarName, const char* FileName) {
    std::string v;
    if (FindKeyValue(VarName, FileName, v)) return (float)strtod(v.c_str(), nullptr);
    printf("utilReadFloatValueData : Value '%s' not found in file '%s'\n RETURNING -1\n", VarName, FileName);
    return -1.0f;
}

void utilReadCharValueData(const char* VarName, const char* FileName, char* Value, size_t ValueSize) {
    std::string v;
    if (!FindKeyValue(VarName, FileName, v)) {
        printf("utilReadCharValueData : Value '%s' not found in file '%s'\n RETURNING NULL\n", VarName, FileName);
        v = "NULL";
    }
    if (Value && ValueSize > 0) {
        // The copy is cut to ValueSize - 1 characters; a missing key copies "NULL".
        size_t n = v.size() < ValueSize - 1 ? v.size() : ValueSize - 1;
        memcpy(Value, v.data(), n);
        Value[n] = '\0';
    }
}

// Two passes: it counts the numbers, rewinds, then reads them, stopping at the first text that is
// not a number. The caller owns *data and frees it with delete[]; with a null data the array is
// discarded. An empty file still gets a one-element array.
unsigned int utilReadFloatVector(const char* FileName, float** data) {
    if (data) *data = nullptr;
    FILE* f = utilOpenFile(FileName, "rt");
    if (!f) return 0;
    unsigned int count = 0;
    float v;
    while (fscanf(f, "%f", &v) == 1) count++;
    rewind(f);
    float* arr = new float[count ? count : 1];
    unsigned int read = 0;
    while (read < count && fscanf(f, "%f", &arr[read]) == 1) read++;
    fclose(f);
    if (data)
        *data = arr;
    else
        delete[] arr;
    return read;
}

// Items are 4-byte ints, read in chunks of at most 32767 bytes until end of file or an error. Only
// whole items count: 10 bytes give 2.
long utilReadLongBuffer(int handle, int* buffer, long items) {
    char* p = reinterpret_cast<char*>(buffer);
    long total = items * 4, done = 0;
    while (done < total) {
        long chunk = total - done < 32767 ? total - done : 32767;
        ssize_t r = read(handle, p + done, (size_t)chunk);
        if (r <= 0) break;
        done += r;
    }
    return done / 4;
}

// ---------------------------------------------------------------- numbers

float utilGetMaxAbs(const float* Data, unsigned long N) {
    // Empty data or all zeros give 0.
    float m = 0.0f;
    for (unsigned long n = 0; n < N; n++)
        if (std::fabs(Data[n]) > m) m = std::fabs(Data[n]);
    return m;
}

float utilGetMax(const float* Data, unsigned long N) {
    // Empty data gives -infinity, and utilGetMin gives +infinity.
    float m = -std::numeric_limits<float>::infinity();
    for (unsigned long n = 0; n < N; n++)
        if (Data[n] > m) m = Data[n];
    return m;
}

float utilGetMin(const float* Data, unsigned long N) {
    float m = std::numeric_limits<float>::infinity();
    for (unsigned long n = 0; n < N; n++)
        if (Data[n] < m) m = Data[n];
    return m;
}

TPoint3D utilGetMax(const TPoint3D* Data, unsigned long N) {
    double inf = std::numeric_limits<double>::infinity();
    // Only x and y are compared; z stays 0.
    TPoint3D m = TPoint3D::Make(-inf, -inf, 0.0);
    for (unsigned long n = 0; n < N; n++) {
        if (Data[n].x > m.x) m.x = Data[n].x;
        if (Data[n].y > m.y) m.y = Data[n].y;
    }
    return m;
}

TPoint3D utilGetMin(const TPoint3D* Data, unsigned long N) {
    double inf = std::numeric_limits<double>::infinity();
    TPoint3D m = TPoint3D::Make(inf, inf, 0.0);
    for (unsigned long n = 0; n < N; n++) {
        if (Data[n].x < m.x) m.x = Data[n].x;
        if (Data[n].y < m.y) m.y = Data[n].y;
    }
    return m;
}

unsigned int utilGetMaxIndex(const float* Data, unsigned long N) {
    unsigned int idx = 0;
    // The first index of the largest value is returned, and 0 for empty data.
    float m = -std::numeric_limits<float>::infinity();
    for (unsigned long n = 0; n < N; n++)
        if (Data[n] > m) {
            m = Data[n];
            idx = (unsigned int)n;
        }
    return idx;
}

float utilRandSign() { return (rand() % 2) ? 1.0f : -1.0f; }

float utilRand(float MinVal, float MaxVal) {
    // The seed comes from time in seconds, so calls within the same second give the same value.
    // For 0 and 10: the amplitude is 5 and the mean 5, so results run from 5 to just under 10.
    srand((unsigned)time(nullptr));
    float amplitude = std::fabs(MaxVal - MinVal) / 2.0f;
    float mean = (MaxVal + MinVal) / 2.0f;
    return mean + amplitude * (float)(rand() % 32767) / 32767.0f;
}

// Zero counts as positive.
float utilSign(float x) { return x < 0 ? -1.0f : 1.0f; }

bool utilFloatCmp(float f1, float f2) { return f1 < f2; }

float utilPrecision(float num, int precision) {
    float scale = std::pow(10.0f, (float)precision);
    // The int cast truncates toward zero: 3.147 at precision 2 becomes 314, then about 3.14, and
    // -3.147 becomes about -3.14.
    return (float)(int)(num * scale) * std::pow(10.0f, (float)-precision);
}

short utilBigToLittleEndian(short x) {
    unsigned short u = (unsigned short)x;
    // Swaps the two bytes: 0x1234 becomes 0x3412.
    return (short)(((u & 0xFF) << 8) | (u >> 8));
}

void utilInt2Binary(unsigned int x, unsigned int NBins, unsigned int* outstring) {
    // Writes NBins entries with the most significant bit first; positions past bit 31 are 0. For 5
    // with NBins 4: 0,1,0,1.
    for (unsigned int n = 0; n < NBins; n++) outstring[NBins - 1 - n] = (n < 32) ? (x >> n) & 1u : 0u;
}

void utilInt2BinaryString(unsigned int x, unsigned int NBins, char* outstring) {
    // Writes exactly NBins characters and no terminator: 5 with NBins 4 gives "0101".
    for (unsigned int n = 0; n < NBins; n++) outstring[NBins - 1 - n] = ((n < 32) && ((x >> n) & 1u)) ? '1' : '0';
}

void printData(const float* data, unsigned int N) {
    for (unsigned int n = 0; n < N; n++) printf("%1.2f ", data[n]);
    printf("\n");
}

void printData(const float* data, unsigned int N, const char* title) {
    printf("%s: ", title);
    printData(data, N);
}

void utilPlotFloat(float*, unsigned int) {}
