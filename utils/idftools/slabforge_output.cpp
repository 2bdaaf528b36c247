// The names and texts of a run: board texts as UTF-8 for log and scene, the digits for a
// scale, and the path of the scene beside the board file.

#include <wx/filename.h>
#include <wx/strconv.h>

#include "slabforge.h"

wxString TextForLog(const std::string& aBytes) {
    if (aBytes.empty()) return wxString();
    wxString text = wxString::FromUTF8(aBytes.data(), aBytes.size());
    if (text.empty()) text = wxString(aBytes.data(), wxConvISO8859_1, aBytes.size());
    return text;
}

std::string TextAsUtf8(const std::string& aBytes) {
    if (aBytes.empty() || !wxString::FromUTF8(aBytes.data(), aBytes.size()).empty()) return aBytes;
    return std::string(wxString(aBytes.data(), wxConvISO8859_1, aBytes.size()).utf8_str());
}

int PrecisionForScale(double aScale) {
    if (aScale < 0.01) return 8;
    if (aScale < 0.1) return 7;
    if (aScale < 1.0) return 6;
    if (aScale < 10.0) return 5;
    return 4;
}

wxString MakeOutputPath(const wxString& aInputFile) {
    wxFileName name(aInputFile);
    name.SetExt(wxS("wrl"));
    // Only dots and the working directory: the shell has expanded the name already, and
    // expanding "~" or "$VAR" again would put the scene somewhere other than beside the input.
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    return name.GetFullPath();
}

wxString NormalizeOutputPath(const wxString& aOutputFile) {
    wxFileName name(aOutputFile);
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    return name.GetFullPath();
}
