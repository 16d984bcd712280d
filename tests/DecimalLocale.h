// Test helper: switches the process to a locale whose decimal point is not '.' for one scope, so
// tests can show that number text does not follow the process locale. The locale is named by its
// source, such as "de_DE" (a decimal comma) or "ps_AF" (the Arabic decimal separator U+066B). An
// installed locale is taken, else one is compiled into a temporary folder with localedef where
// the machine has the locale sources; Active() says whether either worked.
#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

class DecimalLocale {
public:
    explicit DecimalLocale(const std::string& source) {
        for (const std::string& name : {source + ".UTF-8", source + ".utf8"}) {
            if (Set_(name)) {
                return;
            }
        }
        char folder[] = "/tmp/mivosr-locale-XXXXXX";
        if (mkdtemp(folder) == nullptr) {
            return;
        }
        folder_ = folder;
        const std::string command = "localedef -i " + source + " -f UTF-8 " + folder_ + "/" +
                                    source + ".UTF-8 >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) {
            setenv("LOCPATH", folder_.c_str(), 1);
            Set_(source + ".UTF-8");
        }
    }
    ~DecimalLocale() {
        std::setlocale(LC_ALL, "C");
        if (!folder_.empty()) {
            unsetenv("LOCPATH");
            std::filesystem::remove_all(folder_);
        }
    }
    DecimalLocale(const DecimalLocale&) = delete;
    DecimalLocale& operator=(const DecimalLocale&) = delete;

    bool Active() const { return active_; }

private:
    bool Set_(const std::string& name) {
        active_ = std::setlocale(LC_ALL, name.c_str()) != nullptr &&
                  std::string(std::localeconv()->decimal_point) != ".";
        return active_;
    }

    std::string folder_;
    bool active_ = false;
};
