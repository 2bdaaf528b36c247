// The .ROUTE_OUTLINE and .ROUTE_KEEPOUT sections: an area on a set of routing layers.

#include <iostream>
#include <locale>

#include "idf_error.h"
#include "idf_outlines.h"

using IDF3::PHRASE;

// Keeps the layers an area applies to and converts them from and to the board file, for two
// section kinds that differ in outlineType. Reading goes from the header and owner to the layer
// record, where there is one, then the loops and the end token; writing follows the same order.
// The setter and Clear are subject to CheckOutlineOwner, and readData stores its result directly.
// Layers start out as LAYER_INVALID, which writeData refuses once the outline has loops.
ROUTE_OUTLINE::ROUTE_OUTLINE(IDF3_OUTLINE_PARENT* aParent) : layers(IDF3::LAYER_INVALID) {
    parent = aParent;
    outlineType = IDF3::OUTLINE_ROUTE;
    single = true;
}

// The type is changed after the base constructor has run, and that alone switches the tokens and
// the version 2 rules in readData; single stays true.
ROUTE_KO_OUTLINE::ROUTE_KO_OUTLINE(IDF3_OUTLINE_PARENT* aParent) : ROUTE_OUTLINE(aParent) {
    outlineType = IDF3::OUTLINE_ROUTE_KEEPOUT;
}

// No value is turned away here, not even LAYER_INVALID; that one comes to light in writeData, as
// an exception.
bool ROUTE_OUTLINE::SetLayers(IDF3::LAYER_KIND aLayer) {
    if (!CheckOutlineOwner("ROUTE_OUTLINE::SetLayers", parent, owner, outlineType, errormsg))
        return false;

    layers = aLayer;
    return true;
}

IDF3::LAYER_KIND ROUTE_OUTLINE::GetLayers() const {
    return layers;
}

// After this the layers must be set again before new loops can be written.
bool ROUTE_OUTLINE::Clear() {
    if (!CheckOutlineOwner("ROUTE_OUTLINE::Clear", parent, owner, outlineType, errormsg))
        return false;

    clear();
    layers = IDF3::LAYER_INVALID;
    return true;
}

void ROUTE_OUTLINE::readData(std::istream& aBoardFile, const std::string& aHeader,
                             IDF3::FILE_VERSION aIdfVersion) {
    static const char* const METHOD = "ROUTE_OUTLINE::readData";
    const bool keepout = outlineType == IDF3::OUTLINE_ROUTE_KEEPOUT;
    SECTION_FRAME frame(*this, aBoardFile, METHOD);

    const std::string name =
        frame.SectionName(aHeader, "\n* BUG: invalid invocation; blank header line",
                          "* violation: section names must not be in quotes\n");

    if (!IDF3::MatchToken(keepout ? ".ROUTE_KEEPOUT" : ".ROUTE_OUTLINE", name))
        frame.Fail(keepout ? "\n* BUG: not a ROUTE KEEPOUT outline"
                           : "\n* BUG: not a ROUTE outline");

    frame.ReadOwner(aIdfVersion);

    // A version 2 routing outline carries no layer record, so its loops come next and it is taken
    // to cover LAYER_ALL. A keep-out has the record in both versions.
    if (aIdfVersion == IDF3::VERSION_3 || keepout) {
        // The whole line is kept because the version 2 warning below passes it on along with the
        // message.
        const std::string record2 = frame.NextRecord("* violation: comment within a section\n");
        const IDF3::WORDING wording =
            frame.Wording()
                .Missing(PHRASE::Echoed("* violation: no layers specification\n"))
                .Quoted(PHRASE::Echoed("* violation: layers specification must not be in quotes\n"))
                .Invalid(PHRASE::Echoed("* violation: invalid layers specification\n"));
        // Taken as text: the version 2 warning below quotes the layer as written.
        const std::string field = frame.Fields().Text(wording, "layers specification");
        // Starts as invalid and is copied to the member only after parsing and the version check,
        // so the member is not touched by a word that fails to parse.
        IDF3::LAYER_KIND layer = IDF3::LAYER_INVALID;

        // The layer parser warns of a word that is no layer, before the fault.
        if (!IDF3::ParseIDFLayer(field, layer))
            frame.Fields().Fault(wording, wording.invalid, "layers specification", &field);

        // Version 2 exporters (the format's own sample among them) write INNER and ALL
        // anyway; the layer is kept as written, and keep-outs are not drawn.
        if (aIdfVersion == IDF3::VERSION_2 &&
            (layer == IDF3::LAYER_INNER || layer == IDF3::LAYER_ALL))
            frame.Warn(IDF3::Compose("* WARNING: IDFv2 allows only TOP/BOTTOM/BOTH; layer was '",
                                     field, "'; read as written\n"),
                       &record2);

        layers = layer;
    } else {
        layers = IDF3::LAYER_ALL;
    }

    // The loops must be read after the layer record and before the end token, as each step takes
    // up the stream where the last one stopped.
    readOutlines(aBoardFile, aIdfVersion);

    const std::string closing = frame.NextRecord("* violation: comment within section\n");

    if (!IDF3::MatchToken(keepout ? ".END_ROUTE_KEEPOUT" : ".END_ROUTE_OUTLINE", closing))
        frame.Violation(keepout ? "* violation: no .END_ROUTE_KEEPOUT found\n"
                                : "* violation: no .END_ROUTE_OUTLINE found\n",
                        nullptr);
}

void ROUTE_OUTLINE::writeData(std::ostream& aBoardFile) {
    if (outlines.empty()) return;

    // Tested before the first output, so a missing layer leaves the stream as it was; an outline
    // without loops has returned by then.
    if (layers == IDF3::LAYER_INVALID) IDF_THROW("ROUTE_OUTLINE::writeData", "layer not specified");

    const bool keepout = outlineType == IDF3::OUTLINE_ROUTE_KEEPOUT;
    aBoardFile.imbue(std::locale::classic());
    writeCommentLines(aBoardFile);
    aBoardFile << (keepout ? ".ROUTE_KEEPOUT " : ".ROUTE_OUTLINE ");
    writeOwner(aBoardFile);
    // The layer is written for both kinds, with no regard to the version read: a version 2 outline
    // that had no layer record comes out with one for LAYER_ALL, the layout readData expects in
    // version 3.
    IDF3::WriteLayersText(aBoardFile, layers);
    aBoardFile << "\n";
    writeLoops(aBoardFile);
    aBoardFile << (keepout ? ".END_ROUTE_KEEPOUT\n\n" : ".END_ROUTE_OUTLINE\n\n");
}
