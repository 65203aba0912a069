// The terminal line of quenlor-run: the run's figures in rows, drawn in place
// below the scrolling messages; without a terminal only plain lines.

#include "migration/ConsoleShowProcess.h"
#include "migration/RunTestSupport.h"

#include "shell/RunProgress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Reads back everything written to a tmpfile and closes it, so each FILE serves one reading.
std::string written(std::FILE* file)
{
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[512];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    std::fclose(file);
    return text;
}

TEST(ConsoleLine, ATerminalShowsTheRowFiguresInPlaceAndAPipeOnlyPlainLines)
{
    startEngine();
    // A single table with an estimate of 1000 rows, 250 of them done, which should draw "250/1,000
    // rows 25%".
    runProgress().beginRun({QStringLiteral("A")}, QStringLiteral("job.Tvcfg"));
    runProgress().setEstimate(0, 1000);
    runProgress().beginTable(0);
    runProgress().addRows(0, 250);

    std::FILE* terminal = std::tmpfile();
    ASSERT_NE(terminal, nullptr);
    {
        // true selects terminal mode. The block's end destroys the console, so all its output is
        // written before it is read back.
        TConsoleShowProcess console(terminal, true);
        console.startProgress(0, 100);
        console.setBottomText(QStringLiteral("error count: 0"));
        console.addLine(QStringLiteral("Starting copy table \"A\""));
    }
    const std::string drawn = written(terminal);
    // The last drawing of the line. "\r\033[K" returns to the line start and clears it.
    const size_t line = drawn.rfind("\r\033[K250/1,000 rows 25%, ");
    ASSERT_NE(line, std::string::npos) << drawn;
    // The drawing runs up to the next carriage return, or to the end of the text.
    const std::string rest = drawn.substr(line, drawn.find('\r', line + 1) - line);
    EXPECT_NE(rest.find(" rows/s, elapsed 0:0"), std::string::npos) << rest;
    EXPECT_NE(rest.find(", left "), std::string::npos) << rest;
    EXPECT_NE(rest.find("  error count: 0"), std::string::npos) << rest;
    // The message scrolls above the line, which is drawn again below it.
    EXPECT_NE(drawn.find("\r\033[KStarting copy table \"A\"\n\r\033[K250/1,000 rows"), std::string::npos) << drawn;

    std::FILE* pipe = std::tmpfile();
    ASSERT_NE(pipe, nullptr);
    {
        // Pipe mode draws neither the figures nor the bottom text; only the message is written, as
        // a plain line.
        TConsoleShowProcess console(pipe, false);
        console.startProgress(0, 100);
        console.setBottomText(QStringLiteral("error count: 0"));
        console.addLine(QStringLiteral("Starting copy table \"A\""));
    }
    EXPECT_EQ(written(pipe), "Starting copy table \"A\"\n");
    // The progress is global state, cleared so other tests start without it.
    runProgress().clear();
}

} // namespace
