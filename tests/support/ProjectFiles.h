#ifndef ORVEX_TEST_PROJECTFILES_H
#define ORVEX_TEST_PROJECTFILES_H

#include <cstdio>
#include <string>
#include <vector>

// A fresh folder (mkdtemp) removed with its contents at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return path_; }
    // Path of name inside the folder.
    std::string File(const std::string& name) const;

private:
    std::string path_;
};

void WriteTextFile(const std::string& path, const std::string& text);
std::string ReadTextFile(const std::string& path);
// The same text with every "\n" turned into "\r\n".
std::string WithCrLf(const std::string& text);

// What element.WriteOnFile(FILE*) writes.
template <class T>
std::string WrittenText(const T& element) {
    FILE* f = tmpfile();
    element.WriteOnFile(f);
    rewind(f);
    std::string s;
    for (int c; (c = fgetc(f)) != EOF;) s += (char)c;
    fclose(f);
    return s;
}

// A short 16-bit PCM WAV file of the given sample rate (mono unless stated).
void WriteTestWav(const std::string& path, unsigned int rate, unsigned int channels = 1);

// While alive, every ErrorMessage text is kept (in order) instead of shown.
class ErrorLog {
public:
    ErrorLog();
    ~ErrorLog();
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;
    const std::vector<std::string>& Messages() const;
    // True when some message contains text.
    bool Has(const std::string& text) const;
    void Clear();
};

#endif
