#pragma once

// Collects the converter's wxLog messages in tests instead of printing them. Header-only: the
// support library itself does not link wxWidgets.

#include <wx/init.h>
#include <wx/log.h>

#include <string>
#include <vector>

namespace idf_test {

class WX_LOG_CAPTURE : public wxLog {
public:
    WX_LOG_CAPTURE() : previous(wxLog::SetActiveTarget(this)) {}
    ~WX_LOG_CAPTURE() override { wxLog::SetActiveTarget(previous); }
    WX_LOG_CAPTURE(const WX_LOG_CAPTURE&) = delete;
    WX_LOG_CAPTURE& operator=(const WX_LOG_CAPTURE&) = delete;

    std::vector<std::string> messages;

    std::string All() const {
        std::string all;
        for (const std::string& m : messages) all += m + "\n";
        return all;
    }

protected:
    // The record itself, without the time stamp a text target would put before it.
    void DoLogRecord(wxLogLevel, const wxString& aMessage, const wxLogRecordInfo&) override {
        messages.push_back(std::string(aMessage.utf8_str()));
    }

private:
    wxLog* previous;
};

}  // namespace idf_test
