#ifndef ORVEX_UTIL_H
#define ORVEX_UTIL_H

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "TPoint3D.h"

// ---------------------------------------------------------------- messages
// ErrorMessage formats its text with its own small formatter (%s %d %u %x %X %c
// only; the text is kept whole, however long the names in it) and hands it
// to the installed handler. The
// default handler writes it to standard error as utilPrintErrorLine does; a
// front end may install one that shows a modal box. Handlers are called under
// a lock, so ErrorMessage may be used from the simulation worker as well.
typedef void (*ErrorMessageHandler)(const char* text);
// Installs a handler (nullptr restores the default) and returns the previous one.
ErrorMessageHandler SetErrorMessageHandler(ErrorMessageHandler handler);

void ErrorMessage(const char* format, ...);
// Shows Msg unchanged (a '%' is shown literally).
int ErrorMessage(char* Msg);
// Writes one message line, "Error: <text>", and flushes out; a text that
// already opens with the word "Error" is written without a second one.
void utilPrintErrorLine(FILE* out, const char* text);

// The formatter behind ErrorMessage: writes at most outSize - 1 characters and
// a terminating NUL. Returns the number of characters written.
int ErrorFormat(char* out, size_t outSize, const char* format, va_list args);
int ErrorFormat(char* out, size_t outSize, const char* format, ...);
// The whole text that the formatter gives, however long.
std::string ErrorText(const char* format, va_list args);
// Whether e is a plain allocation failure, whose text names no cause (an
// FFTWAllocError, say, tells which buffer could not be had).
bool RanOutOfMemory(const std::exception& e);

// ---------------------------------------------------------------- console output
// The engine's console text. utilPrintf prints like printf to standard
// output, unless the calling thread has a capture open: then the text goes
// into the capture, and so do the thread's ErrorMessage texts (in their
// place among the lines). A capture hands everything over, in the order it
// came, when it is flushed: the text to standard output, the messages to
// the message handler. Work that runs on several threads at once captures
// its text and flushes it in a fixed order, so that every piece of work is
// printed whole and the console reads as a one-thread run would.
int utilPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// fflush(stdout), except while the calling thread captures.
void utilFlushOutput();
// An observer sees every piece of console text as it goes to standard
// output (a captured piece when its capture is flushed), from whichever
// thread writes it: it must lock what it shares. nullptr removes it; the
// previous observer is returned.
typedef void (*OutputObserver)(const char* text, size_t length);
OutputObserver SetOutputObserver(OutputObserver observer);

class TOutputCapture {
public:
    TOutputCapture() = default;
    // Flushes what is left.
    ~TOutputCapture();
    TOutputCapture(const TOutputCapture&) = delete;
    TOutputCapture& operator=(const TOutputCapture&) = delete;

    // Makes this the calling thread's capture until Close (or destruction);
    // a capture that the thread had open before comes back at Close.
    void Open();
    void Close();
    // Hands the captured text and messages over and empties the capture.
    void Flush();
    // The captured standard-output text (messages left out).
    std::string Text() const;

    // Used by utilPrintf and ErrorMessage.
    void Add(const char* text, size_t length, bool message);

private:
    struct Piece {
        bool message;
        std::string text;
    };
    std::vector<Piece> pieces_;
    TOutputCapture* outer_ = nullptr;
    bool open_ = false;
};

// ---------------------------------------------------------------- text files
FILE* utilOpenFile(const char* arquivo, const char* modo);
// Closes a stream that was written and tells whether everything written
// reached the file: 0 when it did, else the system's error number (a write
// that failed earlier, the last flush or the close). A null stream is 0.
int utilCloseWritten(FILE* f);
// The text of a system error number, as strerror gives it.
std::string utilReason(int err);
// The message that a value given as `typed` was stored as the nearest one of
// its range: "<what> <typed> was limited to <stored> (<range>)", the stored
// value with two decimals, or as `stored` says it.
std::string utilLimitedText(const char* what, const char* typed, double stored, const char* range);
std::string utilLimitedText(const char* what, const char* typed, const char* stored, const char* range);
bool utilFileExist(const char* arquivo);
// Size of a file in bytes; -1 (with a message) when the file cannot be read.
long utilGetFileSize(const char* FileName);
// Reads one whole line of any length into line, without its line end
// ("\n" or "\r\n"). Returns false at end of file when nothing was read.
bool utilReadLine(FILE* fid, std::string& line);
// Removes a trailing "\r\n", "\n" or "\r" from a C string in place.
void utilChomp(char* s);
// Line search: reads lines of up to 199 characters into temp (at least 200
// characters) until one contains texto; returns 1 with it in temp, 0 at end of file.
int utilBusca(FILE* fid, const char* texto, char* temp);
int utilBusca(FILE* fid, const char* texto);
int utilBuscaExata(FILE* fid, const char* texto, char* temp);
// Count of ' ' and '\n' characters of the line: the item count of a
// configuration line whose items are separated by single blanks.
int utilGetNumLineItems(std::string line);

// Readers of "KEY = value" settings.
int utilReadIntValueData(const char* VarName, const char* FileName);
float utilReadFloatValueData(const char* VarName, const char* FileName);
// Copies the value into Value, which holds ValueSize characters.
void utilReadCharValueData(const char* VarName, const char* FileName, char* Value, size_t ValueSize);

// Reads the "%f" values of a text file into a new array (caller frees with
// delete[]); returns the count, 0 when the file cannot be read.
unsigned int utilReadFloatVector(const char* FileName, float** data);
// Reads items 32-bit words from a low-level file handle; returns the words read.
long utilReadLongBuffer(int handle, int* buffer, long items);

// ---------------------------------------------------------------- numbers
float utilGetMaxAbs(const float* Data, unsigned long N);
float utilGetMax(const float* Data, unsigned long N);
float utilGetMin(const float* Data, unsigned long N);
TPoint3D utilGetMax(const TPoint3D* Data, unsigned long N);
TPoint3D utilGetMin(const TPoint3D* Data, unsigned long N);
// Index of the first largest value; 0 when N is 0.
unsigned int utilGetMaxIndex(const float* Data, unsigned long N);
float utilRandSign();
float utilRand(float MinVal, float MaxVal);
float utilSign(float x);
bool utilFloatCmp(float f1, float f2);
float utilPrecision(float num, int precision);
short utilBigToLittleEndian(short x);
void utilInt2Binary(unsigned int x, unsigned int NBins, unsigned int* outstring);
void utilInt2BinaryString(unsigned int x, unsigned int NBins, char* outstring);
void printData(const float* data, unsigned int N);
void printData(const float* data, unsigned int N, const char* title);
void utilPlotFloat(float* x, unsigned int N);

#endif
