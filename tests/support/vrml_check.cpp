// The independent VRML 2.0 reader behind vrml_check.h.

#include "vrml_check.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <istream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <tuple>

namespace vrml_check {
namespace {

// Turns VRML text into a flat list of shapes and measures the resulting meshes. ParseSceneText
// checks the header, has the Lexer split the text into tokens, the Parser build a node tree from
// them, and the Builder walk that tree, passing down the composed transform and the nearest DEF
// name. Errors at each stage are thrown by fail and become a message with a line number. The mesh
// functions work on the triangles and transformed points of one shape; the closedness checks
// compare vertex indices, so coincident points may need WeldByPosition first.
enum class Tok { LBrace, RBrace, LBracket, RBracket, String, Number, Ident, End };

// text is filled for strings, numbers and identifiers, number for numbers alone. A default token
// is End, which next returns when the input runs out.
struct Token {
    Tok kind = Tok::End;
    std::string text;
    double number = 0.0;
    int line = 0;
};

// Thrown only by fail and caught in ParseSceneText, so it does not leave the public parse
// functions.
struct ParseError {
    std::string message;
};

[[noreturn]] void fail(int aLine, const std::string& aWhat) {
    throw ParseError{"line " + std::to_string(aLine) + ": " + aWhat};
}

// The unsigned cast lets UTF-8 bytes from 0x80 up pass; as negative chars they would fall under
// the control character test. Digits and signs pass too, since next tries numbers first: "Box1" is
// a name, but "1Box" is a malformed number.
bool isIdentChar(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f) return false;
    switch (c) {
        case '"':
        case '\'':
        case '#':
        case ',':
        case '.':
        case '[':
        case '\\':
        case ']':
        case '{':
        case '}':
            return false;
        default:
            return true;
    }
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Keeps a reference to the text, which must outlive the lexer. The position moves forward only, so
// one lexer serves one run.
class Lexer {
public:
    explicit Lexer(const std::string& aText) : text(aText) {}

    // The list ends with exactly one End token, and the parser relies on it as a stop mark.
    std::vector<Token> run() {
        std::vector<Token> out;
        while (true) {
            Token t = next();
            out.push_back(t);
            if (t.kind == Tok::End) break;
        }
        return out;
    }

private:
    Token next() {
        skipSpace();
        Token t;
        // Taken after skipping space, so the token carries the line it starts on.
        t.line = line;

        if (pos >= text.size()) return t;

        char c = text[pos];

        switch (c) {
            case '{':
                ++pos;
                t.kind = Tok::LBrace;
                return t;
            case '}':
                ++pos;
                t.kind = Tok::RBrace;
                return t;
            case '[':
                ++pos;
                t.kind = Tok::LBracket;
                return t;
            case ']':
                ++pos;
                t.kind = Tok::RBracket;
                return t;
            case '"':
                return readString(t);
            default:
                break;
        }

        if (isDigit(c) || c == '+' || c == '-' || c == '.') return readNumber(t);

        if (!isIdentChar(c)) fail(line, std::string("unexpected character '") + c + "'");

        size_t start = pos;
        while (pos < text.size() && isIdentChar(text[pos])) ++pos;
        t.kind = Tok::Ident;
        t.text = text.substr(start, pos - start);
        return t;
    }

    // Commas count as white space. A comment stops before its newline, which the next turn then
    // counts. The header line is skipped here too, since it starts with '#'.
    void skipSpace() {
        while (pos < text.size()) {
            char c = text[pos];
            if (c == '\n') {
                ++line;
                ++pos;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == ',') {
                ++pos;
            } else if (c == '#') {
                while (pos < text.size() && text[pos] != '\n') ++pos;
            } else {
                break;
            }
        }
    }

    // A backslash makes the next character literal: \" adds a quote and \n adds the letter n.
    // Errors name the line where the string began, since the end of the text says little about
    // where the quote is missing.
    Token& readString(Token& t) {
        ++pos;
        t.kind = Tok::String;
        while (true) {
            if (pos >= text.size()) fail(t.line, "unterminated string");
            char c = text[pos++];
            if (c == '"') break;
            if (c == '\n') ++line;
            if (c == '\\') {
                if (pos >= text.size()) fail(t.line, "unterminated string");
                c = text[pos++];
            }
            t.text.push_back(c);
        }
        return t;
    }

    // [+-] (digits [. digits*] | . digits) [(e|E) [+-] digits]; "5." is a number.
    Token& readNumber(Token& t) {
        size_t start = pos;
        if (text[pos] == '+' || text[pos] == '-') ++pos;
        size_t intDigits = 0;
        while (pos < text.size() && isDigit(text[pos])) ++pos, ++intDigits;
        size_t fracDigits = 0;
        if (pos < text.size() && text[pos] == '.') {
            ++pos;
            while (pos < text.size() && isDigit(text[pos])) ++pos, ++fracDigits;
        }
        // Either side of the point may be empty but not both: "5." and ".5" pass, while "." and
        // "-" fail.
        if (intDigits + fracDigits == 0) fail(line, "malformed number");
        if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
            ++pos;
            if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
            size_t expDigits = 0;
            while (pos < text.size() && isDigit(text[pos])) ++pos, ++expDigits;
            if (expDigits == 0) fail(line, "malformed number exponent");
        }
        // A number must end at a separator. "1.2.3" stops after "1.2", sees the second point and
        // is refused as '1.2.', instead of being read as 1.2 and .3.
        if (pos < text.size() && (isIdentChar(text[pos]) || text[pos] == '.'))
            fail(line, "malformed number '" + text.substr(start, pos - start + 1) + "'");

        t.kind = Tok::Number;
        t.text = text.substr(start, pos - start);

        const char* first = t.text.data();
        const char* last = first + t.text.size();
        // std::from_chars accepts a minus sign but no plus sign. It ignores the locale, and a
        // value out of range for double, such as 1e999, gives an error.
        if (*first == '+') ++first;
        auto res = std::from_chars(first, last, t.number);
        if (res.ec != std::errc() || res.ptr != last) fail(line, "bad number '" + t.text + "'");
        return t;
    }

    const std::string& text;
    size_t pos = 0;
    int line = 1;
};

struct Node;
using NodePtr = std::shared_ptr<const Node>;

// Items are sorted by kind, so their order is kept within a kind but lost between kinds. Bracketed
// and plain values look the same here; the functions that read a field check what it holds.
struct Value {
    std::vector<double> numbers;
    std::vector<std::string> words;
    std::vector<std::string> strings;
    std::vector<NodePtr> nodes;
    int line = 0;
};

struct Node {
    std::string type;
    std::string defName;
    // The node that holds a target has no fields of its own, so readers must go through the
    // target.
    NodePtr target;  // set for a USE: the node it names
    std::map<std::string, Value> fields;
    int line = 0;
};

// Recursive descent with one token of lookahead past the current one. It expects a non-empty token
// list closed by End.
class Parser {
public:
    explicit Parser(std::vector<Token> aTokens) : toks(std::move(aTokens)) {}

    std::vector<NodePtr> parseFile() {
        std::vector<NodePtr> roots;
        while (peek().kind != Tok::End) roots.push_back(parseNode());
        return roots;
    }

private:
    // Looking past the end yields End again, and take stays on that token, so neither can leave
    // the list. The references returned stay valid because toks does not change while parsing.
    const Token& peek(size_t ahead = 0) const {
        size_t i = std::min(cur + ahead, toks.size() - 1);
        return toks[i];
    }

    const Token& take() {
        const Token& t = toks[cur];
        if (cur + 1 < toks.size()) ++cur;
        return t;
    }

    const Token& expect(Tok aKind, const char* aWhat) {
        if (peek().kind != aKind) fail(peek().line, std::string("expected ") + aWhat);
        return take();
    }

    // An identifier is a node if it is DEF or USE or if '{' follows. Thus in "solid TRUE ccw" TRUE
    // is a plain word, while "Box {" starts a node.
    bool atNode() const {
        const Token& t = peek();
        if (t.kind != Tok::Ident) return false;
        if (t.text == "DEF" || t.text == "USE") return true;
        return peek(1).kind == Tok::LBrace;
    }

    NodePtr parseNode() {
        // Deep nesting is refused rather than risking the stack.
        if (++depth > 500) fail(peek().line, "nodes nested too deeply");

        const Token& first = expect(Tok::Ident, "a node");
        NodePtr result;

        if (first.text == "USE") {
            const Token& name = expect(Tok::Ident, "a name after USE");
            // Only names whose DEF is already complete are found, so a USE cannot point forward
            // and the tree has no cycles.
            auto it = defs.find(name.text);
            if (it == defs.end()) fail(name.line, "USE of undefined name '" + name.text + "'");
            // A USE gets a node of its own instead of sharing the target directly, which lets the
            // Builder mark the shapes it reaches this way.
            auto ref = std::make_shared<Node>();
            ref->type = it->second->type;
            ref->line = name.line;
            ref->target = it->second;
            result = ref;
        } else {
            std::string defName;
            std::string type = first.text;
            int line = first.line;

            if (first.text == "DEF") {
                defName = expect(Tok::Ident, "a name after DEF").text;
                const Token& t = expect(Tok::Ident, "a node type after DEF name");
                type = t.text;
                line = t.line;
            }

            auto node = std::make_shared<Node>();
            node->type = type;
            node->defName = defName;
            node->line = line;
            expect(Tok::LBrace, "'{' after node type");

            while (peek().kind != Tok::RBrace) {
                const Token& field = expect(Tok::Ident, "a field name or '}'");
                // Without this test the second value would silently replace the first.
                if (node->fields.count(field.text))
                    fail(field.line, "field '" + field.text + "' given twice");
                node->fields[field.text] = parseValue();
            }
            take();

            // Registered after the body, so a node cannot USE itself.
            if (!defName.empty()) defs[defName] = node;
            result = node;
        }

        --depth;
        return result;
    }

    // Braces, ']' and End are refused here, so a list loop calling this either consumes a token or
    // stops with an error.
    void parseScalar(Value& v) {
        const Token& t = peek();
        switch (t.kind) {
            case Tok::Number:
                v.numbers.push_back(take().number);
                break;
            case Tok::String:
                v.strings.push_back(take().text);
                break;
            case Tok::Ident:
                if (atNode())
                    v.nodes.push_back(parseNode());
                else
                    v.words.push_back(take().text);
                break;
            default:
                fail(t.line, "unexpected token in a field value");
        }
    }

    // A plain run of numbers is taken whole, because the grammar here does not know field types:
    // "translation 1 2 3 scale" ends at the word scale. Whether three was the right count is
    // checked later in numbers. "[]" gives an empty value.
    Value parseValue() {
        Value v;
        v.line = peek().line;

        if (peek().kind == Tok::LBracket) {
            take();
            while (peek().kind != Tok::RBracket) {
                if (peek().kind == Tok::End) fail(v.line, "unterminated '['");
                parseScalar(v);
            }
            take();
        } else if (peek().kind == Tok::Number) {
            while (peek().kind == Tok::Number) v.numbers.push_back(take().number);
        } else {
            parseScalar(v);
        }

        return v;
    }

    std::vector<Token> toks;
    size_t cur = 0;
    int depth = 0;
    // Definitions seen so far. A repeated DEF replaces the entry, while earlier USE nodes keep the
    // node they already found.
    std::map<std::string, NodePtr> defs;
};

// Affine map: rotation/scale part m (row-major 3x3) and translation t.
struct Affine {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double t[3] = {0, 0, 0};

    Vec3 apply(const Vec3& p) const {
        return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + t[0],
                m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + t[1],
                m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + t[2]};
    }
};

// The result applies b first and then a, so order matters: translation by 10 composed with scaling
// by 2 takes x = 1 to 12, and the reverse takes it to 22.
Affine compose(const Affine& a, const Affine& b) {
    Affine r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // r starts as the identity, so its entries must be cleared before the sums are built
            // up.
            r.m[i][j] = 0;
            for (int k = 0; k < 3; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
        }
        r.t[i] = a.t[i];
        for (int k = 0; k < 3; ++k) r.t[i] += a.m[i][k] * b.t[k];
    }
    return r;
}

Affine translation(double x, double y, double z) {
    Affine a;
    a.t[0] = x;
    a.t[1] = y;
    a.t[2] = z;
    return a;
}

// Axis and angle in radians, by Rodrigues' formula. About z by a quarter turn c is 0 and s is 1,
// so (1, 0, 0) goes to (0, 1, 0), counterclockwise seen from the tip of the axis.
Affine rotation(double x, double y, double z, double angle) {
    Affine a;
    double len = std::sqrt(x * x + y * y + z * z);
    // A zero axis has no direction to normalise, so the result is the identity instead of a
    // division by zero.
    if (len == 0.0) return a;
    x /= len;
    y /= len;
    z /= len;
    double c = std::cos(angle);
    double s = std::sin(angle);
    double C = 1 - c;
    double r[3][3] = {{x * x * C + c, x * y * C - z * s, x * z * C + y * s},
                      {y * x * C + z * s, y * y * C + c, y * z * C - x * s},
                      {z * x * C - y * s, z * y * C + x * s, z * z * C + c}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a.m[i][j] = r[i][j];
    return a;
}

Affine scaling(double x, double y, double z) {
    Affine a;
    a.m[0][0] = x;
    a.m[1][1] = y;
    a.m[2][2] = z;
    return a;
}

// Looks at this node alone and does not follow a USE. The pointer belongs to the node; null means
// the field is absent, which is different from present but empty.
const Value* field(const Node& n, const char* name) {
    auto it = n.fields.find(name);
    return it == n.fields.end() ? nullptr : &it->second;
}

// The fallback stands in for an absent field only. A field with the wrong count is an error, so
// the results can be indexed up to count without further checks.
std::vector<double> numbers(const Node& n, const char* name, size_t count,
                            std::vector<double> fallback) {
    const Value* v = field(n, name);
    if (!v) return fallback;
    if (v->numbers.size() != count || !v->nodes.empty() || !v->words.empty())
        fail(v->line,
             std::string("field '") + name + "' needs " + std::to_string(count) + " numbers");
    return v->numbers;
}

bool boolean(const Node& n, const char* name, bool fallback) {
    const Value* v = field(n, name);
    if (!v) return fallback;
    if (v->words.size() != 1 || (v->words[0] != "TRUE" && v->words[0] != "FALSE"))
        fail(v->line, std::string("field '") + name + "' needs TRUE or FALSE");
    return v->words[0] == "TRUE";
}

// One step through target is enough: defs holds full nodes only, never a USE. Null means the field
// is absent.
const Node* singleNode(const Node& n, const char* name) {
    const Value* v = field(n, name);
    if (!v) return nullptr;
    if (v->nodes.size() != 1 || !v->numbers.empty() || !v->words.empty())
        fail(v->line, std::string("field '") + name + "' needs one node");
    const Node* node = v->nodes[0].get();
    return node->target ? node->target.get() : node;
}

// The steps act on a point from the last line to the first. With center (1, 0, 0), scale 2 and the
// rest at default, x = 3 moves to 2, is scaled to 4 and moves back to 5. The scale orientation is
// turned back before scaling and restored after it, so the scale acts along tilted axes.
Affine transformOf(const Node& n) {
    auto T = numbers(n, "translation", 3, {0, 0, 0});
    auto C = numbers(n, "center", 3, {0, 0, 0});
    auto R = numbers(n, "rotation", 4, {0, 0, 1, 0});
    auto S = numbers(n, "scale", 3, {1, 1, 1});
    auto SR = numbers(n, "scaleOrientation", 4, {0, 0, 1, 0});

    Affine a = translation(T[0], T[1], T[2]);
    a = compose(a, translation(C[0], C[1], C[2]));
    a = compose(a, rotation(R[0], R[1], R[2], R[3]));
    a = compose(a, rotation(SR[0], SR[1], SR[2], SR[3]));
    a = compose(a, scaling(S[0], S[1], S[2]));
    a = compose(a, rotation(SR[0], SR[1], SR[2], -SR[3]));
    a = compose(a, translation(-C[0], -C[1], -C[2]));
    return a;
}

class Builder {
public:
    explicit Builder(Scene& aScene) : scene(aScene) {}

    void visit(const Node& n, const Affine& xf, const std::string& name, bool fromUse) {
        // The target is visited with the transform of the place that uses it, so a shape used
        // twice appears twice in the scene at different positions. The flag is passed on to
        // everything below.
        if (n.target) {
            visit(*n.target, xf, name, true);
            return;
        }

        // A node without a DEF inherits the name from above: in "DEF Body Transform { children
        // Shape { ... } }" the shape is called Body. A DEF deeper down takes precedence.
        std::string here = n.defName.empty() ? name : n.defName;
        bool used = fromUse;

        if (n.type == "WorldInfo") {
            const Value* t = field(n, "title");
            if (t) {
                if (t->strings.size() != 1) fail(t->line, "title needs one string");
                // With several WorldInfo nodes the last title visited stays.
                scene.title = t->strings[0];
            }
        } else if (n.type == "Transform" || n.type == "Group") {
            // The parent's map comes first in compose, so a point passes through the inner
            // transform before the outer one. A Group adds no transform.
            Affine inner = n.type == "Transform" ? compose(xf, transformOf(n)) : xf;
            const Value* kids = field(n, "children");
            if (kids) {
                if (!kids->numbers.empty() || !kids->words.empty() || !kids->strings.empty())
                    fail(kids->line, "children holds something other than nodes");
                for (const NodePtr& k : kids->nodes) visit(*k, inner, here, used);
            }
        } else if (n.type == "Shape") {
            shape(n, xf, here, used);
        }
    }

private:
    void shape(const Node& n, const Affine& xf, const std::string& name, bool fromUse) {
        const Node* geom = singleNode(n, "geometry");
        if (!geom) return;
        // Shapes with other geometry are left out of the scene without an error.
        if (geom->type != "IndexedFaceSet") return;

        Shape s;
        s.name = name;
        s.fromUse = fromUse;
        s.solid = boolean(*geom, "solid", true);
        s.ccw = boolean(*geom, "ccw", true);

        if (const Node* app = singleNode(n, "appearance")) {
            if (const Node* mat = singleNode(*app, "material")) {
                // A material without diffuseColor still sets hasMaterial and takes the VRML
                // default of 0.8 for each channel.
                auto d = numbers(*mat, "diffuseColor", 3, {0.8, 0.8, 0.8});
                s.hasMaterial = true;
                s.diffuseColor = {d[0], d[1], d[2]};
            }
        }

        const Node* coord = singleNode(*geom, "coord");
        if (!coord || coord->type != "Coordinate") fail(geom->line, "IndexedFaceSet without coord");

        const Value* pts = field(*coord, "point");
        if (pts) {
            if (pts->numbers.size() % 3 != 0 || !pts->words.empty() || !pts->nodes.empty())
                fail(pts->line, "point list is not a list of triples");
            for (size_t i = 0; i < pts->numbers.size(); i += 3) {
                Vec3 p{pts->numbers[i], pts->numbers[i + 1], pts->numbers[i + 2]};
                // The two lists run in parallel: the same index gives a point before and after the
                // transform. WeldByPosition depends on this.
                s.localPoints.push_back(p);
                s.points.push_back(xf.apply(p));
            }
        }

        const Value* idx = field(*geom, "coordIndex");
        // Must follow the points and ccw, which faces uses for its range check and its winding.
        // Without a point field, any index is out of range.
        if (idx) faces(*idx, s);

        scene.shapes.push_back(std::move(s));
    }

    // Cuts the index list at each -1 and splits every face into a fan from its first vertex. "0 1
    // 2 3 -1" gives (0, 1, 2) and (0, 2, 3); with ccw FALSE the last two are swapped to (0, 2, 1)
    // and (0, 3, 2), so the stored triangles follow one winding rule.
    static void faces(const Value& idx, Shape& s) {
        if (!idx.words.empty() || !idx.nodes.empty()) fail(idx.line, "coordIndex is not numeric");

        std::vector<int> face;
        auto close = [&]() {
            // Nothing collected means a doubled or final -1, which is neither a face nor an error.
            if (face.empty()) return;
            if (face.size() < 3) fail(idx.line, "coordIndex face with fewer than 3 vertices");
            for (size_t i = 2; i < face.size(); ++i) {
                if (s.ccw)
                    s.triangles.push_back({face[0], face[i - 1], face[i]});
                else
                    s.triangles.push_back({face[0], face[i], face[i - 1]});
            }
            ++s.faceCount;
            face.clear();
        };

        for (double d : idx.numbers) {
            if (d != std::floor(d)) fail(idx.line, "coordIndex entry is not an integer");
            if (d == -1.0) {
                close();
                continue;
            }
            // The later mesh functions index points without a check of their own, so a bad index
            // has to stop here. The size is also the bound that excludes negative values other
            // than -1.
            if (d < 0 || d >= static_cast<double>(s.points.size()))
                fail(idx.line, "coordIndex entry " + std::to_string(static_cast<long long>(d)) +
                                   " is outside the point list of " +
                                   std::to_string(s.points.size()));
            face.push_back(static_cast<int>(d));
        }
        // The last face may lack its closing -1; when it has one, this call finds nothing to do.
        close();
    }

    Scene& scene;
};

}  // namespace

bool ParseSceneText(const std::string& aText, Scene& aScene, std::string& aError) {
    aScene = Scene();
    aError.clear();

    static const std::string header = "#VRML V2.0 utf8";
    // Compares the start of the text only, so more may follow on the header line; the lexer then
    // treats the whole line as a comment.
    if (aText.compare(0, header.size(), header) != 0) {
        aError = "line 1: missing '#VRML V2.0 utf8' header";
        return false;
    }

    try {
        // The entire text is split into tokens before parsing starts, so a bad character near the
        // end is reported ahead of a grammar error near the beginning.
        Parser parser(Lexer(aText).run());
        std::vector<NodePtr> roots = parser.parseFile();
        Builder builder(aScene);
        for (const NodePtr& n : roots) builder.visit(*n, Affine(), "", false);
    } catch (const ParseError& e) {
        aError = e.message;
        // The Builder may already have added shapes, so the scene is emptied; a failed parse
        // leaves no half-read scene behind.
        aScene = Scene();
        return false;
    }

    return true;
}

bool ParseScene(std::istream& aIn, Scene& aScene, std::string& aError) {
    // The extra parentheses keep this from being read as a function declaration. Reading starts at
    // the stream's current position.
    std::string text((std::istreambuf_iterator<char>(aIn)), std::istreambuf_iterator<char>());
    return ParseSceneText(text, aScene, aError);
}

bool ParseSceneFile(const std::string& aPath, Scene& aScene, std::string& aError) {
    std::ifstream in(aPath, std::ios::binary);
    if (!in) {
        aScene = Scene();
        aError = "cannot open '" + aPath + "'";
        return false;
    }
    return ParseScene(in, aScene, aError);
}

namespace {

// Counts directed edges. Triangle 0 1 2 gives 0->1, 1->2 and 2->0, and a neighbour with matching
// orientation runs the shared edge the other way, as 1->0. A missing reverse means a hole or a
// flipped neighbour. aWhy may be null and is cleared on success.
bool checkEdges(const Shape& aShape, bool aAllowPinches, std::string* aWhy) {
    auto why = [&](const std::string& s) {
        if (aWhy) *aWhy = s;
        return false;
    };

    if (aShape.triangles.empty()) return why("no triangles");

    std::map<std::pair<int, int>, int> edges;

    for (const auto& t : aShape.triangles) {
        // Tested first because such a triangle could pass as closed: 0 1 0 yields 0->1, 1->0 and
        // 0->0, which are each other's reverses.
        if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2])
            return why("triangle repeats a vertex: " + std::to_string(t[0]) + " " +
                       std::to_string(t[1]) + " " + std::to_string(t[2]));
        for (int i = 0; i < 3; ++i) ++edges[{t[i], t[(i + 1) % 3]}];
    }

    for (const auto& [edge, count] : edges) {
        std::string e = std::to_string(edge.first) + "->" + std::to_string(edge.second);
        // Two bodies touching along an edge use it twice in each direction. That is refused in
        // strict mode; with pinches allowed, only the equal count of both directions matters.
        if (count != 1 && !aAllowPinches)
            return why("edge " + e + " appears " + std::to_string(count) + " times");
        auto rev = edges.find({edge.second, edge.first});
        if (rev == edges.end()) return why("edge " + e + " has no reverse");
        if (rev->second != count)
            return why("edge " + e + " appears " + std::to_string(count) + " times, its reverse " +
                       std::to_string(rev->second));
    }

    if (aWhy) aWhy->clear();
    return true;
}

}  // namespace

bool IsClosedAndOriented(const Shape& aShape, std::string* aWhy) {
    return checkEdges(aShape, false, aWhy);
}

bool IsClosedAllowingPinches(const Shape& aShape, std::string* aWhy) {
    return checkEdges(aShape, true, aWhy);
}

// Sums the signed volumes of tetrahedra from the origin to each triangle. For (1, 0, 0), (0, 1,
// 0), (0, 0, 1) the determinant is 1, giving 1/6. The sum is the enclosed volume only for a
// closed, oriented mesh, wherever it lies; it is positive when faces run counterclockwise seen
// from outside and negative when turned inside out.
double Volume(const Shape& aShape) {
    double v = 0.0;
    for (const auto& t : aShape.triangles) {
        const Vec3& a = aShape.points[t[0]];
        const Vec3& b = aShape.points[t[1]];
        const Vec3& c = aShape.points[t[2]];
        v += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) +
             a.z * (b.x * c.y - b.y * c.x);
    }
    return v / 6.0;
}

// Half the length of the cross product of two sides. With corners (0, 0, 0), (3, 0, 0) and (0, 4,
// 0), cz is 12 and the area 6. Winding has no influence, and the mesh need not be closed.
double SurfaceArea(const Shape& aShape) {
    double area = 0.0;
    for (const auto& t : aShape.triangles) {
        const Vec3& a = aShape.points[t[0]];
        const Vec3& b = aShape.points[t[1]];
        const Vec3& c = aShape.points[t[2]];
        double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        double cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
        area += 0.5 * std::sqrt(cx * cx + cy * cy + cz * cz);
    }
    return area;
}

// Covers every transformed point, including those no face uses. Without points the default Bounds
// comes back.
Bounds GetBounds(const Shape& aShape) {
    Bounds b;
    if (aShape.points.empty()) return b;
    // Starting from a real point keeps the origin out of the box when the shape lies away from it.
    b.min = b.max = aShape.points.front();
    for (const Vec3& p : aShape.points) {
        b.min.x = std::min(b.min.x, p.x);
        b.min.y = std::min(b.min.y, p.y);
        b.min.z = std::min(b.min.z, p.z);
        b.max.x = std::max(b.max.x, p.x);
        b.max.y = std::max(b.max.y, p.y);
        b.max.z = std::max(b.max.z, p.z);
    }
    return b;
}

// Merges points with exactly equal coordinates, without a tolerance, and keeps the first of each.
// Points A, B, A, C get the remap 0, 1, 0, 2. Triangles keep their number and order, so one whose
// corners fall together remains and is reported by checkEdges as repeating a vertex.
Shape WeldByPosition(const Shape& aShape) {
    Shape out = aShape;
    out.points.clear();
    out.localPoints.clear();
    std::map<std::tuple<double, double, double>, int> seen;
    std::vector<int> remap(aShape.points.size());

    for (size_t i = 0; i < aShape.points.size(); ++i) {
        const Vec3& p = aShape.points[i];
        auto key = std::make_tuple(p.x, p.y, p.z);
        auto it = seen.find(key);
        if (it == seen.end()) {
            it = seen.emplace(key, static_cast<int>(out.points.size())).first;
            out.points.push_back(p);
            // Local coordinates come from the first of the merged points, which keeps both lists
            // the same length.
            out.localPoints.push_back(aShape.localPoints[i]);
        }
        remap[i] = it->second;
    }

    for (auto& t : out.triangles)
        for (int& k : t) k = remap[k];

    return out;
}

}  // namespace vrml_check
