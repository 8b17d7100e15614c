/*
 * Tests the component stream layer: TWriter stores a root component's properties and its children
 * as tagged values, TReader rebuilds them, and the 10-byte extended real conversion backs the real
 * values. TStreamedThing declares one property of each kind in DefineProperties, reports its
 * children through GetChildren and takes a parent through SetParentComponent. The stored form is
 * therefore a header, the properties, an end marker, then each child in the same form, then a
 * closing marker. The tests compare writes byte for byte with kStored, read kStored back, then cut
 * or corrupt it and check the error raised. gLoaded is shared by all tests and records every
 * Loaded call; the fixture's SetUp clears it.
 */
#include "Bytes.h"
#include "ComponentStreams.h"
#include "Raises.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

using ::testing::HasSubstr;

namespace {

// A short string as the stream holds it: its length byte, then its characters.
Bytes Str(const std::string& text)
{
    // The length goes in a single byte, so callers pass at most 255 characters; the 255-byte text
    // case uses exactly that many.
    Bytes bytes{static_cast<uint8_t>(text.size())};
    std::copy(text.begin(), text.end(), std::back_inserter(bytes));
    return bytes;
}

// Copies everything written, whatever the current position, so a test sees every byte the writer
// produced.
Bytes Content(TMemoryStream& stream) { return Bytes(stream.Memory(), stream.Memory() + stream.Size()); }

// Count may be below bytes.size(), which gives the cut streams the truncation loops need. The
// rewind makes the next reader start at the first byte.
void Fill(TMemoryStream& stream, const Bytes& bytes, size_t count)
{
    stream.Clear();
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(count));
    stream.SetPosition(0);
}

// Each entry is the component's name, plus " loading" when csLoading was still set as Loaded ran.
std::vector<std::string> gLoaded;

// A component with one property of each kind a stored engine object uses, and children placed under it.
class TStreamedThing : public TComponent {
public:
    using TComponent::TComponent;

    int32_t Count = 0;
    std::string Caption;
    bool Visible = false;
    double Scale = 0;
    float Color[4] = {0, 0, 0, 0};
    std::vector<int32_t> Values;
    // Filled by Count's reader, so a test can see the state flags the reader had set partway
    // through a read.
    TComponentState StateWhileReading = 0;
    // Children and Parent form a tree kept apart from ownership. GetChildren and
    // SetParentComponent connect it to the stream.
    std::vector<TStreamedThing*> Children;
    TStreamedThing* Parent = nullptr;

    // Before the object goes, it clears each child's back pointer and removes itself from its
    // parent's list. Without this, whichever of a parent and child is destroyed second would be
    // left holding a pointer to freed memory.
    void BeforeDestruction() override
    {
        for (TStreamedThing* child : Children) child->Parent = nullptr;
        if (Parent) std::erase(Parent->Children, this);
        TComponent::BeforeDestruction();
    }
    // Each definition gives a name, a reader, a writer and whether to store the value now. Count,
    // Caption, Scale and Values are stored only when they differ from their defaults; Visible and
    // Color are always stored. The order of the definitions is the order in the stream, which
    // kRootProperties follows.
    void DefineProperties(TFiler& Filer) override
    {
        TComponent::DefineProperties(Filer);
        Filer.DefineProperty(
            "Count",
            [this](TReader& r) {
                // Taken before the value is read, while the reader has the component marked.
                StateWhileReading = ComponentState();
                Count = r.ReadInteger();
            },
            [this](TWriter& w) { w.WriteInteger(Count); }, Count != 0);
        Filer.DefineProperty(
            "Caption", [this](TReader& r) { Caption = r.ReadString(); },
            [this](TWriter& w) { w.WriteString(Caption); }, !Caption.empty());
        Filer.DefineProperty(
            "Visible", [this](TReader& r) { Visible = r.ReadBoolean(); },
            [this](TWriter& w) { w.WriteBoolean(Visible); }, true);
        Filer.DefineProperty(
            "Scale", [this](TReader& r) { Scale = r.ReadFloat(); }, [this](TWriter& w) { w.WriteFloat(Scale); },
            Scale != 0);
        Filer.DefineBinaryProperty(
            "Color",
            [this](TStream& s) {
                // Zeroed first, so a block shorter than the array leaves the rest of it zero.
                std::memset(Color, 0, sizeof Color);
                s.Read(Color, sizeof Color);
            },
            [this](TStream& s) { s.WriteBuffer(Color, sizeof Color); }, true);
        Filer.DefineProperty(
            "Values",
            [this](TReader& r) {
                // Cleared first, so reading into an existing root replaces its values instead of
                // adding to them.
                Values.clear();
                r.ReadListBegin();
                while (!r.EndOfList()) Values.push_back(r.ReadInteger());
                r.ReadListEnd();
            },
            [this](TWriter& w) {
                w.WriteListBegin();
                for (int32_t value : Values) w.WriteInteger(value);
                w.WriteListEnd();
            },
            !Values.empty());
    }
    // Children go to the writer in list order, which is the order they appear in the stream.
    void GetChildren(const TGetChildProc& Proc, TComponent* /*Root*/) override
    {
        for (TStreamedThing* child : Children) Proc(child);
    }
    // A parent of any other class is ignored and leaves both sides unlinked.
    void SetParentComponent(TComponent* Value) override
    {
        if (auto* parent = dynamic_cast<TStreamedThing*>(Value)) {
            Parent = parent;
            parent->Children.push_back(this);
        }
    }
    // Recorded before the base call, so the entry shows the state the reader left in place while
    // Loaded runs.
    void Loaded() override
    {
        gLoaded.push_back(Name() + ((ComponentState() & csLoading) ? " loading" : ""));
        TComponent::Loaded();
    }
};

// A registered class that is persistent but not a component; the reader must refuse to create it
// as a child.
class TNotAComponent : public TPersistent {};

// The stored form of a root "Root" with every property and one child "Kid".
const Bytes kRootHeader = Str("TStreamedThing") + Str("Root");
// Each property is its short-string name, then a value-type byte and its payload, in the order
// DefineProperties declares them.
const Bytes kRootProperties = Str("Count") + Bytes{0x03, 0x2C, 0x01} +                      // 300: vaInt16
                              Str("Caption") + Bytes{0x06} + Str("Hi") +                     // vaString
                              Str("Visible") + Bytes{0x09} +                                 // vaTrue
                              Str("Scale") + Bytes{0x05, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x3F} + // 0.5
                              Str("Color") + Bytes{0x0A, 16, 0, 0, 0} +                      // vaBinary, 16 bytes
                              Bytes{0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x3F, 0, 0, 0x80, 0x3F} +
                              Str("Values") + Bytes{0x01, 0x02, 0x01, 0x03, 0xE8, 0x03, 0x00}; // [1, 1000]
// Caption, Scale and Values are missing here because the kid leaves them at their defaults.
// Visible and Color are present because they are always stored. The last two zeros end the
// properties and the empty child list.
const Bytes kKid = Str("TStreamedThing") + Str("Kid") + Str("Count") + Bytes{0x02, 0x05} + Str("Visible") +
                   Bytes{0x08} + Str("Color") + Bytes{0x0A, 16, 0, 0, 0} + Bytes(16, 0) + Bytes{0x00} // properties
                   + Bytes{0x00};                                                                   // children
// The root header and properties, their end marker, the one child, then the marker that closes the
// root's children.
const Bytes kStored = kRootHeader + kRootProperties + Bytes{0x00} + kKid + Bytes{0x00};

class ComponentStreamTest : public ::testing::Test {
protected:
    // The reader looks classes up by their stored names, so both must be registered before any
    // test reads.
    void SetUp() override
    {
        RegisterClasses<TStreamedThing, TNotAComponent>();
        gLoaded.clear();
    }
};

// Kid gets root as its owner and, separately, root as its parent. The writer finds it only through
// GetChildren.
TEST_F(ComponentStreamTest, WritesPropertiesAndChildrenByteForByte)
{
    auto* root = new TStreamedThing(nullptr);
    root->SetName("Root");
    root->Count = 300;
    root->Caption = "Hi";
    root->Visible = true;
    root->Scale = 0.5;
    const float color[4] = {1, 0, 0.5f, 1};
    std::memcpy(root->Color, color, sizeof color);
    root->Values = {1, 1000};
    auto* kid = new TStreamedThing(root);
    kid->SetName("Kid");
    kid->Count = 5;
    // Only this link puts the kid into root's Children, which is the list the writer walks.
    kid->SetParentComponent(root);

    TMemoryStream stream;
    TWriter(stream).WriteRootComponent(root);
    EXPECT_EQ(Content(stream), kStored);
    Free(root); // children point at their parent: the pre-destroy step must run
}

TEST_F(ComponentStreamTest, ReadsBackWithLoadingStateAndLoadedOnce)
{
    TMemoryStream stream;
    Fill(stream, kStored, kStored.size());
    // With no root given, the reader creates an object of the class named in the header.
    TComponent* read = TReader(stream).ReadRootComponent(nullptr);
    auto* root = dynamic_cast<TStreamedThing*>(read);
    ASSERT_NE(root, nullptr);
    // Every stored byte is consumed, including the final end marker.
    EXPECT_EQ(stream.Position(), stream.Size());
    EXPECT_EQ(root->Name(), "Root");
    EXPECT_EQ(root->Count, 300);
    EXPECT_EQ(root->Caption, "Hi");
    EXPECT_TRUE(root->Visible);
    EXPECT_EQ(root->Scale, 0.5);
    EXPECT_EQ(root->Color[2], 0.5f);
    EXPECT_EQ(root->Values, (std::vector<int32_t>{1, 1000}));
    // Both flags were set while Count was being read.
    EXPECT_EQ(root->StateWhileReading & (csLoading | csReading), csLoading | csReading);
    ASSERT_EQ(root->ComponentCount(), 1);
    ASSERT_EQ(root->Children.size(), 1u);
    // The child is both owned by the root and linked into its Children list.
    EXPECT_EQ(root->Children[0], root->Components(0));
    EXPECT_EQ(root->Children[0]->Name(), "Kid");
    EXPECT_EQ(root->Children[0]->Count, 5);
    // Loaded runs once per component, in the order read, while each is still loading.
    EXPECT_EQ(gLoaded, (std::vector<std::string>{"Root loading", "Kid loading"}));
    EXPECT_FALSE(root->ComponentState() & csLoading);
    EXPECT_FALSE(root->Children[0]->ComponentState() & (csLoading | csReading));

    TMemoryStream again;
    // Writing the loaded tree again must give back exactly the bytes it was read from.
    TWriter(again).WriteRootComponent(root);
    EXPECT_EQ(Content(again), kStored);
    Free(root);
}

TEST_F(ComponentStreamTest, ReadsIntoAGivenRoot)
{
    TMemoryStream stream;
    Fill(stream, kStored, kStored.size());
    auto* root = new TStreamedThing(nullptr);
    // Given a root, the reader fills that object and returns the same pointer instead of creating
    // a new one.
    EXPECT_EQ(TReader(stream).ReadRootComponent(root), root);
    EXPECT_EQ(root->Name(), "Root");
    EXPECT_EQ(root->Count, 300);
    EXPECT_EQ(root->ComponentCount(), 1);
    Free(root);
}

TEST_F(ComponentStreamTest, TruncatedStreamsRaiseReadErrorAndLeaveNothingBehind)
{
    TMemoryStream stream;
    // Every proper prefix, the empty one included, so every prefix is missing at least one byte.
    for (size_t length = 0; length < kStored.size(); ++length) {
        SCOPED_TRACE(length);
        Fill(stream, kStored, length);
        EXPECT_THROW(TReader(stream).ReadRootComponent(nullptr), EReadError);

        Fill(stream, kStored, length);
        // With a root on the stack, a failed read must free the children it had created and clear
        // the loading flags it had set.
        TStreamedThing root(nullptr);
        EXPECT_THROW(TReader(stream).ReadRootComponent(&root), EReadError);
        EXPECT_EQ(root.ComponentCount(), 0);
        EXPECT_TRUE(root.Children.empty());
        EXPECT_FALSE(root.ComponentState() & (csLoading | csReading));
    }
    // Loaded never runs for a read that fails, whatever the point of the cut.
    EXPECT_TRUE(gLoaded.empty());
}

TEST_F(ComponentStreamTest, CorruptValuesRaiseClearErrors)
{
    struct Case {
        const char* what;
        Bytes properties;
        const char* message;
    };
    const Case cases[] = {
        {"text for an integer", Str("Count") + Bytes{0x06} + Str("x"), "integer expected, value type 0x06 found"},
        {"integer for a Boolean", Str("Visible") + Bytes{0x02, 0x01}, "Boolean expected, value type 0x02 found"},
        {"integer for a binary block", Str("Color") + Bytes{0x02, 0x01}, "binary property expected"},
        {"a list without its start", Str("Values") + Bytes{0x02, 0x01}, "list expected, value type 0x02 found"},
        {"an unknown type for a real", Str("Scale") + Bytes{0x0B}, "real expected, value type 0x0B found"},
        {"huge binary block", Str("Color") + Bytes{0x0A, 0xFF, 0xFF, 0xFF, 0x7F}, "2147483647 bytes needed"},
        {"negative binary size", Str("Color") + Bytes{0x0A, 0xFF, 0xFF, 0xFF, 0xFF}, "negative length -1"},
        {"huge long string", Str("Caption") + Bytes{0x0C, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}, "2147483647 bytes needed"},
        {"huge wide string", Str("Caption") + Bytes{0x12, 0x00, 0x00, 0x00, 0x40}, "2147483648 bytes needed"},
        {"unknown property", Str("Bogus") + Bytes{0x02, 0x01}, "TStreamedThing has no property Bogus"},
    };
    TMemoryStream stream;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case is the root header, one bad property, then two zeros that end the properties
        // and the child list.
        const Bytes bytes = kRootHeader + c.properties + Bytes{0x00, 0x00};
        Fill(stream, bytes, bytes.size());
        // The message must name what was expected and the value-type byte found, so a bad file can
        // be told apart from a bad reader.
        EXPECT_THAT(MessageOf<EReadError>([&] { TReader(stream).ReadRootComponent(nullptr); }), HasSubstr(c.message));
    }
}

TEST_F(ComponentStreamTest, BadClassesAndDeepNestingAreRefused)
{
    TMemoryStream stream;
    // The root has no properties, and its first child names a class that was never registered.
    const Bytes unknown = kRootHeader + Bytes{0x00} + Str("TNoSuchThing") + Str("x") + Bytes{0x00, 0x00, 0x00};
    Fill(stream, unknown, unknown.size());
    EXPECT_THROW(TReader(stream).ReadRootComponent(nullptr), EClassNotFound);

    const Bytes plain = kRootHeader + Bytes{0x00} + Str("TNotAComponent") + Str("x") + Bytes{0x00, 0x00, 0x00};
    Fill(stream, plain, plain.size());
    EXPECT_THROW(TReader(stream).ReadRootComponent(nullptr), EReadError);

    Bytes deep = kRootHeader + Bytes{0x00};
    // Each pass adds a child with an empty name and no properties and never closes it, so the
    // nesting goes one level deeper each time. The 1001 levels go past the depth limit named in
    // the message.
    for (int i = 0; i < 1001; ++i) deep = deep + Str("TStreamedThing") + Str("") + Bytes{0x00};
    Fill(stream, deep, deep.size());
    TStreamedThing root(nullptr);
    EXPECT_THAT(MessageOf<EReadError>([&] { TReader(stream).ReadRootComponent(&root); }),
                HasSubstr("nested deeper than 1000"));
    // The partial children built before the refusal are gone.
    EXPECT_EQ(root.ComponentCount(), 0);
}

// ---- single values

struct ValueCase {
    const char* what;
    std::function<void(TWriter&)> write;
    Bytes bytes;
    // Reads from a stream placed at the case's first byte and checks the value it gets.
    std::function<void(TReader&)> readBack; // checks the value read
};

std::vector<ValueCase> ValueCases()
{
    // The integer cases sit on both sides of each point where the stored width changes, so they
    // test which width the writer picks.
    auto integer = [](int32_t v, Bytes bytes) {
        return ValueCase{"integer", [v](TWriter& w) { w.WriteInteger(v); }, bytes,
                         [v](TReader& r) { EXPECT_EQ(r.ReadInteger(), v); }};
    };
    auto text = [](const char* what, std::string v, Bytes bytes) {
        return ValueCase{what, [v](TWriter& w) { w.WriteString(v); }, bytes,
                         [v](TReader& r) { EXPECT_EQ(r.ReadString(), v); }};
    };
    // One byte past what a one-byte length can hold, so the writer must switch to the long-string
    // form.
    const std::string long256(256, 'a');
    return {
        integer(127, {0x02, 0x7F}),
        integer(-128, {0x02, 0x80}),
        integer(128, {0x03, 0x80, 0x00}),
        integer(-129, {0x03, 0x7F, 0xFF}),
        integer(-32768, {0x03, 0x00, 0x80}),
        integer(32768, {0x04, 0x00, 0x80, 0x00, 0x00}),
        integer(std::numeric_limits<int32_t>::min(), {0x04, 0x00, 0x00, 0x00, 0x80}),
        {"true", [](TWriter& w) { w.WriteBoolean(true); }, {0x09}, [](TReader& r) { EXPECT_TRUE(r.ReadBoolean()); }},
        {"false", [](TWriter& w) { w.WriteBoolean(false); }, {0x08},
         [](TReader& r) { EXPECT_FALSE(r.ReadBoolean()); }},
        text("empty text is wide", "", {0x12, 0, 0, 0, 0}),
        text("ASCII is short", "abc", Bytes{0x06} + Str("abc")),
        text("255 bytes are short", std::string(255, 'b'), Bytes{0x06} + Str(std::string(255, 'b'))),
        text("256 bytes are long", long256, Bytes{0x0C, 0x00, 0x01, 0x00, 0x00} + ToBytes(long256)),
        text("mostly ASCII is UTF-8", "a\xC3\xA9", {0x14, 3, 0, 0, 0, 'a', 0xC3, 0xA9}),
        text("two bytes a unit is wide", "\xC3\xA9", {0x12, 1, 0, 0, 0, 0xE9, 0x00}),
        text("Cyrillic is wide", "\xD0\xAF", {0x12, 1, 0, 0, 0, 0x2F, 0x04}),
        text("a surrogate pair is wide", "\xF0\x9F\x98\x80", {0x12, 2, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE}),
        text("bytes that are not UTF-8 are kept", "\xFF\xFE", {0x14, 2, 0, 0, 0, 0xFF, 0xFE}),
        {"identifier", [](TWriter& w) { w.WriteIdent("osInherited"); }, Bytes{0x07} + Str("osInherited"),
         [](TReader& r) { EXPECT_EQ(r.ReadIdent(), "osInherited"); }},
        {"extended", [](TWriter& w) { w.WriteFloat(-2.5); }, {0x05, 0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0},
         [](TReader& r) { EXPECT_EQ(r.ReadFloat(), -2.5); }},
        {"single", [](TWriter& w) { w.WriteSingle(1.0f); }, {0x0F, 0x00, 0x00, 0x80, 0x3F},
         [](TReader& r) { EXPECT_EQ(r.ReadSingle(), 1.0f); }},
        {"list", [](TWriter& w) {
             w.WriteListBegin();
             w.WriteListEnd();
         }, {0x01, 0x00},
         [](TReader& r) {
             r.ReadListBegin();
             EXPECT_TRUE(r.EndOfList());
             r.ReadListEnd();
         }},
    };
}

TEST(ComponentValueTest, ValuesHaveTheirStoredFormAndReadBack)
{
    Bytes all;
    // Each case is written to its own stream, compared with its bytes, read back to the end, and
    // added to the whole sequence.
    for (const ValueCase& c : ValueCases()) {
        SCOPED_TRACE(c.what);
        TMemoryStream stream;
        TWriter writer(stream);
        c.write(writer);
        EXPECT_EQ(Content(stream), c.bytes);
        stream.SetPosition(0);
        TReader reader(stream);
        c.readBack(reader);
        EXPECT_EQ(stream.Position(), stream.Size());
        all = all + c.bytes;
    }

    // The whole sequence cut at every length: every read before the cut succeeds, the one across it
    // raises EReadError.
    const std::vector<ValueCase> cases = ValueCases();
    TMemoryStream stream;
    // The length stops one short of the whole sequence, so at least one read always crosses the
    // cut.
    for (size_t length = 0; length < all.size(); ++length) {
        Fill(stream, all, length);
        TReader reader(stream);
        EXPECT_THROW(
            {
                for (const ValueCase& c : cases) c.readBack(reader);
            },
            EReadError)
            << length;
    }
}

TEST(ComponentValueTest, ReadersAcceptTheirKindsOnly)
{
    TMemoryStream stream;
    // A one-byte integer followed by the true value, tagged as in kRootProperties.
    const Bytes bytes{0x02, 0x07, 0x09};
    Fill(stream, bytes, bytes.size());
    TReader reader(stream);
    EXPECT_EQ(reader.NextValue(), vaInt8);
    // NextValue only looks at the tag; calling it again returns the same tag.
    EXPECT_EQ(reader.NextValue(), vaInt8); // not consumed
    EXPECT_EQ(reader.ReadFloat(), 7.0);    // a real may be stored as an integer
    // A Boolean value read as an identifier yields its name.
    EXPECT_EQ(reader.ReadIdent(), "True");
    EXPECT_THROW(reader.NextValue(), EReadError); // at the end

    const std::function<void(TReader&)> misreads[] = {
        [](TReader& r) { r.ReadString(); },  [](TReader& r) { r.ReadBoolean(); },
        [](TReader& r) { r.ReadIdent(); },   [](TReader& r) { r.ReadListBegin(); },
        [](TReader& r) { r.ReadListEnd(); },
    };
    // Each reader starts at the integer's tag, which none of these reads accepts.
    for (const auto& misread : misreads) {
        Fill(stream, bytes, bytes.size());
        TReader wrong(stream);
        EXPECT_THROW(misread(wrong), EReadError);
    }
    Fill(stream, Bytes{0x06, 0x01, 'x'}, 3);
    // Text is refused as an integer, even though ReadFloat accepts an integer.
    EXPECT_THROW(TReader(stream).ReadInteger(), EReadError);
}

TEST(ComponentValueTest, NamesLongerThan255BytesAreRefused)
{
    TMemoryStream stream;
    TWriter writer(stream);
    // A name longer than a one-byte length allows raises an error instead of being shortened.
    EXPECT_THROW(writer.WriteStr(std::string(256, 'n')), EWriteError);
    EXPECT_THROW(writer.WriteIdent(std::string(300, 'n')), EWriteError);
}

// ---- extended reals

TEST(Extended80Test, DoublesConvertExactlyBothWays)
{
    struct Case {
        double value;
        Bytes bytes;
    };
    // Zero is listed with both signs because == cannot tell them apart; the signbit check below
    // can.
    const Case cases[] = {
        {1.0, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
        {-2.5, {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0}},
        {0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {-0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}},
        {std::numeric_limits<double>::infinity(), {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}},
        // The smallest subnormal double, 2^-1074, is a normal extended.
        {std::numeric_limits<double>::denorm_min(), {0, 0, 0, 0, 0, 0, 0, 0x80, 0xCD, 0x3B}},
        {std::numeric_limits<double>::max(), {0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x43}},
        {0.1, {0x00, 0xD0, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        uint8_t bytes[10];
        DoubleToExtended80(c.value, bytes);
        EXPECT_EQ(Bytes(bytes, bytes + 10), c.bytes);
        const double back = Extended80ToDouble(c.bytes.data());
        EXPECT_EQ(std::signbit(back), std::signbit(c.value));
        EXPECT_EQ(back, c.value);
    }
    // Only NaN-ness is checked, since NaN never compares equal to itself.
    uint8_t nan[10];
    DoubleToExtended80(std::numeric_limits<double>::quiet_NaN(), nan);
    EXPECT_TRUE(std::isnan(Extended80ToDouble(nan)));
}

TEST(Extended80Test, ValuesBeyondDoubleSaturate)
{
    const Bytes huge{0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x7F}; // 2^16383
    EXPECT_EQ(Extended80ToDouble(huge.data()), std::numeric_limits<double>::infinity());
    const Bytes tiny{0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x80}; // -2^-16382
    // A negative value below the smallest double keeps its sign and becomes negative zero.
    const double zero = Extended80ToDouble(tiny.data());
    EXPECT_EQ(zero, 0.0);
    EXPECT_TRUE(std::signbit(zero));
    // 1 + 2^-63 rounds to 1.
    const Bytes fine{1, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
    EXPECT_EQ(Extended80ToDouble(fine.data()), 1.0);
}

} // namespace
