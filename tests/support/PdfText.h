#pragma once
// Reading PDF output back with poppler's command-line tools.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

namespace tv::test {

inline std::string runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return process.readAllStandardOutput().toStdString();
}

// The text of every page, as pdftotext lays it out.
inline std::vector<std::string> pdfPages(const std::filesystem::path& pdf) {
    const std::string text = runTool(
        "pdftotext", {"-layout", QString::fromStdString(pdf.string()), QStringLiteral("-")});
    std::vector<std::string> pages;
    size_t start = 0;
    for (size_t feed; (feed = text.find('\f', start)) != std::string::npos; start = feed + 1)
        pages.push_back(text.substr(start, feed - start));
    return pages;
}

// The parts stand in the text in this order.
inline ::testing::AssertionResult inOrder(const std::string& text,
                                          const std::vector<std::string>& parts) {
    size_t at = 0;
    for (const auto& part : parts) {
        const size_t found = text.find(part, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure()
                   << "\"" << part << "\" missing after offset " << at << " in\n"
                   << text;
        at = found + part.size();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace tv::test
