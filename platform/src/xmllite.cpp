// xmllite: the pull reader, built on libxml2's SAX parser.
//
// The first Read takes in the whole stream and parses it. The nodes before
// the first reading error are queued and handed out one at a time, the
// error after them, as XmlLite stops at the point where the document goes
// wrong. Text just before an error is handed out when it ended where the
// faulty markup began, not when the error lies inside it (a byte that is not
// of the encoding, a broken reference). A document type declaration is such
// an error (DTD processing is always prohibited here), and so is a prefix
// without a namespace declaration. The encoding comes from the byte-order
// mark or the XML declaration, UTF-8 otherwise, and entity and character
// references are replaced, as libxml2 does them.
//
// Unlike XmlLite, white space outside the root element is not reported, and
// the XML declaration's attributes are those libxml2 kept (version, and
// encoding and standalone when given); the program uses neither.
#include <windows.h>
#include <objbase.h>
#include <xmllite.h>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "com_object.h"
#include "internal.h"
#include "standin.h"

const IID IID_IXmlReader = {0x7279fc81, 0x709d, 0x4095, {0xb6, 0x3d, 0x69, 0xfe, 0x4b, 0x0d, 0x90, 0x30}};

namespace {

// --- Calls that tests make fail ----------------------------------------------

struct ForcedFailure {
  int nth;
  HRESULT code;
  int calls;
};
std::mutex forcedMutex;
std::map<std::string, ForcedFailure> forcedFailures;

// S_OK, or the code with which this call of NAME must fail.
HRESULT Forced(const char* name) {
  std::lock_guard<std::mutex> lock(forcedMutex);
  const auto found = forcedFailures.find(name);
  if (found == forcedFailures.end()) return S_OK;
  ForcedFailure& failure = found->second;
  return ++failure.calls == failure.nth ? failure.code : S_OK;
}

// --- Nodes -------------------------------------------------------------------

struct Names {
  std::u16string prefix;
  std::u16string localName;
  std::u16string qualifiedName;
};

struct Attribute {
  Names names;
  std::u16string value;
};

struct Node {
  XmlNodeType type = XmlNodeType_None;
  Names names;
  std::u16string value;
  bool empty = false;
  std::vector<Attribute> attributes;
};

std::u16string FromUtf8(const xmlChar* text, std::size_t length) {
  std::u16string out;
  out.reserve(length);
  std::size_t i = 0;
  while (i < length) {
    std::uint32_t c = text[i];
    const std::size_t extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    if (extra > 0) c &= 0x3Fu >> extra;
    for (std::size_t k = 1; k <= extra && i + k < length; ++k) c = (c << 6) | (text[i + k] & 0x3Fu);
    i += 1 + extra;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::u16string FromUtf8(const xmlChar* text) {
  return text == nullptr ? std::u16string() : FromUtf8(text, std::strlen(reinterpret_cast<const char*>(text)));
}

Names MakeNames(const xmlChar* prefix, const xmlChar* localName) {
  Names names;
  names.prefix = FromUtf8(prefix);
  names.localName = FromUtf8(localName);
  names.qualifiedName = names.prefix.empty() ? names.localName : names.prefix + u":" + names.localName;
  return names;
}

bool IsXmlSpace(char16_t c) { return c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0D; }

// Whether the document opens with an XML declaration ("<?xml" and a blank),
// after any byte-order mark, in a single-byte or either UTF-16 encoding.
bool StartsWithDeclaration(const std::string& bytes) {
  std::size_t start = 0;
  std::size_t unit = 1;
  std::size_t low = 0;  // offset of the significant byte within a unit
  auto has = [&](std::size_t at, const char* text, std::size_t count) {
    return bytes.size() >= at + count && bytes.compare(at, count, text, count) == 0;
  };
  if (has(0, "\xEF\xBB\xBF", 3)) {
    start = 3;
  } else if (has(0, "\xFF\xFE", 2) || has(0, "<\0", 2)) {
    start = has(0, "\xFF\xFE", 2) ? 2 : 0;
    unit = 2;
  } else if (has(0, "\xFE\xFF", 2) || has(0, "\0<", 2)) {
    start = has(0, "\xFE\xFF", 2) ? 2 : 0;
    unit = 2;
    low = 1;
  }
  const char pattern[] = "<?xml ";
  for (std::size_t i = 0; i < 6; ++i) {
    const std::size_t at = start + i * unit;
    if (at + unit > bytes.size()) return false;
    for (std::size_t k = 0; k < unit; ++k) {
      const char c = bytes[at + k];
      if (k != low && c != 0) return false;
    }
    const char c = bytes[at + low];
    const bool matches = i < 5 ? c == pattern[i] : (c == ' ' || c == '\t' || c == '\n' || c == '\r');
    if (!matches) return false;
  }
  return true;
}

// The nodes of one document, from libxml2's SAX events, up to the first
// reading error.
class NodeCollector {
 public:
  explicit NodeCollector(bool declared) : hasDeclaration(declared) {}

  // S_OK when the whole document was read; otherwise the reading error.
  HRESULT Parse(const std::string& bytes) {
    if (bytes.empty()) return MX_E_INPUTEND;
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return E_OUTOFMEMORY;
    parser = xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size()));
    if (parser == nullptr) return E_OUTOFMEMORY;
    xmlCtxtUseOptions(parser, XML_PARSE_NONET);
    const xmlSAXHandler handler = Handler();
    std::memcpy(parser->sax, &handler, sizeof handler);
    parser->_private = this;
    xmlParseDocument(parser);
    if (error == S_OK && parser->wellFormed == 0) Fail(WC_E_SYNTAX);
    FlushText();
    // libxml2 builds a document of its own to keep entity declarations in,
    // even for a SAX parse, and leaves it to the caller.
    if (parser->myDoc != nullptr) {
      xmlFreeDoc(parser->myDoc);
      parser->myDoc = nullptr;
    }
    xmlFreeParserCtxt(parser);
    parser = nullptr;
    return error;
  }

  std::deque<Node> nodes;

 private:
  static xmlSAXHandler Handler() {
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.initialized = XML_SAX2_MAGIC;
    handler.startDocument = StartDocument;
    handler.internalSubset = InternalSubset;
    handler.startElementNs = StartElement;
    handler.endElementNs = EndElement;
    handler.characters = Characters;
    handler.ignorableWhitespace = Characters;
    handler.cdataBlock = CData;
    handler.comment = Comment;
    handler.processingInstruction = ProcessingInstruction;
    handler.serror = Error;
    return handler;
  }

  // The collector of a parse, or null once it has stopped taking events.
  static NodeCollector* Of(void* context) {
    auto* collector = static_cast<NodeCollector*>(static_cast<xmlParserCtxtPtr>(context)->_private);
    return collector != nullptr && collector->error == S_OK ? collector : nullptr;
  }

  void Add(Node node) {
    FlushText();
    nodes.push_back(std::move(node));
  }

  // Adjacent character data is one node: white space when it is nothing else.
  void FlushText() {
    if (text.empty()) return;
    Node node;
    node.type = XmlNodeType_Whitespace;
    for (char16_t c : text) {
      if (!IsXmlSpace(c)) node.type = XmlNodeType_Text;
    }
    node.value = std::move(text);
    text.clear();
    nodes.push_back(std::move(node));
  }

  void Fail(HRESULT code) {
    if (error != S_OK) return;
    if (textEndsAtMarkup) FlushText();
    text.clear();
    error = code;
  }

  static void StartDocument(void* context) {
    NodeCollector* self = Of(context);
    if (self == nullptr || !self->hasDeclaration) return;
    const xmlParserCtxtPtr parser = static_cast<xmlParserCtxtPtr>(context);
    Node node;
    node.type = XmlNodeType_XmlDeclaration;
    node.names = MakeNames(nullptr, BAD_CAST "xml");
    node.attributes.push_back({MakeNames(nullptr, BAD_CAST "version"), FromUtf8(parser->version)});
    if (parser->input != nullptr && parser->input->encoding != nullptr) {
      node.attributes.push_back({MakeNames(nullptr, BAD_CAST "encoding"), FromUtf8(parser->input->encoding)});
    }
    if (parser->standalone == 0 || parser->standalone == 1) {
      node.attributes.push_back({MakeNames(nullptr, BAD_CAST "standalone"), parser->standalone == 1 ? u"yes" : u"no"});
    }
    self->Add(std::move(node));
  }

  // Stops at once: nothing of a document type is read, so none of its
  // entities can be expanded.
  static void InternalSubset(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    NodeCollector* self = Of(context);
    if (self != nullptr) self->Fail(WC_E_DTDPROHIBITED);
    xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
  }

  static void StartElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                           int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
                           const xmlChar** attributes) {
    (void)uri;
    (void)defaultedCount;
    NodeCollector* self = Of(context);
    if (self == nullptr) return;
    const xmlParserCtxtPtr parser = static_cast<xmlParserCtxtPtr>(context);
    Node node;
    node.type = XmlNodeType_Element;
    node.names = MakeNames(prefix, localName);
    // libxml2 reports the start tag before it looks at how the tag ends.
    const xmlChar* end = parser->input->cur;
    node.empty = end[0] == '/' && end[1] == '>';
    for (int i = 0; i < namespaceCount; ++i) {
      const xmlChar* declared = namespaces[2 * i];
      Attribute attribute;
      attribute.names = declared != nullptr ? MakeNames(BAD_CAST "xmlns", declared) : MakeNames(nullptr, BAD_CAST "xmlns");
      attribute.value = FromUtf8(namespaces[2 * i + 1]);
      node.attributes.push_back(std::move(attribute));
    }
    for (int i = 0; i < attributeCount; ++i) {
      const xmlChar* const* fields = attributes + 5 * i;  // local name, prefix, URI, value, end
      Attribute attribute;
      attribute.names = MakeNames(fields[1], fields[0]);
      attribute.value = FromUtf8(fields[3], static_cast<std::size_t>(fields[4] - fields[3]));
      node.attributes.push_back(std::move(attribute));
    }
    self->openEmpty.push_back(node.empty);
    self->Add(std::move(node));
  }

  // An empty-element tag has no end node of its own.
  static void EndElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri) {
    (void)uri;
    NodeCollector* self = Of(context);
    if (self == nullptr || self->openEmpty.empty()) return;
    const bool empty = self->openEmpty.back();
    self->openEmpty.pop_back();
    if (empty) return;
    Node node;
    node.type = XmlNodeType_EndElement;
    node.names = MakeNames(prefix, localName);
    self->Add(std::move(node));
  }

  static void Characters(void* context, const xmlChar* characters, int length) {
    NodeCollector* self = Of(context);
    if (self == nullptr || length <= 0) return;
    self->text += FromUtf8(characters, static_cast<std::size_t>(length));
    // libxml2 hands out character data either where it stands in the input,
    // so that the character after it is there to see, or as a copy once the
    // input has moved on to the character after it.
    const xmlParserInputPtr input = static_cast<xmlParserCtxtPtr>(context)->input;
    const bool inInput = characters >= input->base && characters < input->end;
    self->textEndsAtMarkup = inInput ? characters[length] == '<' : *input->cur == '<';
  }

  static void CData(void* context, const xmlChar* characters, int length) {
    NodeCollector* self = Of(context);
    if (self == nullptr) return;
    Node node;
    node.type = XmlNodeType_CDATA;
    node.value = FromUtf8(characters, static_cast<std::size_t>(length > 0 ? length : 0));
    self->Add(std::move(node));
  }

  static void Comment(void* context, const xmlChar* value) {
    NodeCollector* self = Of(context);
    if (self == nullptr) return;
    Node node;
    node.type = XmlNodeType_Comment;
    node.value = FromUtf8(value);
    self->Add(std::move(node));
  }

  static void ProcessingInstruction(void* context, const xmlChar* target, const xmlChar* data) {
    NodeCollector* self = Of(context);
    if (self == nullptr) return;
    Node node;
    node.type = XmlNodeType_ProcessingInstruction;
    node.names = MakeNames(nullptr, target);
    node.value = FromUtf8(data);
    self->Add(std::move(node));
  }

  // Warnings are no reading errors; everything worse is.
  static void Error(void* context, xmlErrorPtr problem) {
    NodeCollector* self = Of(context);
    if (self == nullptr || problem == nullptr || problem->level < XML_ERR_ERROR) return;
    self->Fail(problem->domain == XML_FROM_NAMESPACE ? NC_E_UNDECLAREDPREFIX : WC_E_SYNTAX);
  }

  xmlParserCtxtPtr parser = nullptr;
  bool hasDeclaration;
  HRESULT error = S_OK;
  std::u16string text;
  bool textEndsAtMarkup = false;
  std::vector<bool> openEmpty;
};

void QuietGenericError(void*, const char*, ...) {}

void InitLibxml2() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetGenericErrorFunc(nullptr, QuietGenericError);
  });
}

// --- The reader ----------------------------------------------------------------

class StandInXmlReader final : public ComObject<IXmlReader> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return HandOut(iid, object, {&IID_IUnknown, &IID_IXmlReader});
  }

  HRESULT STDMETHODCALLTYPE SetInput(IUnknown* newInput) override {
    if (HRESULT failure = Forced("SetInput")) return failure;
    ISequentialStream* stream = nullptr;
    if (newInput != nullptr) {
      const HRESULT found = newInput->QueryInterface(IID_ISequentialStream, reinterpret_cast<void**>(&stream));
      if (FAILED(found)) return E_NOINTERFACE;
    }
    ReleaseInput();
    input = stream;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetProperty(UINT property, LONG_PTR value) override {
    if (HRESULT failure = Forced("SetProperty")) return failure;
    if (property != XmlReaderProperty_DtdProcessing) return E_NOTIMPL;
    return value == DtdProcessing_Prohibit ? S_OK : E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE Read(XmlNodeType* type) override {
    if (HRESULT failure = Forced("Read")) return failure;
    if (input == nullptr) return E_UNEXPECTED;
    if (!parsed) {
      parsed = true;
      readError = Collect();
    }
    attribute = -1;
    if (pending.empty()) {
      current = Node();
      if (type != nullptr) *type = XmlNodeType_None;
      return readError != S_OK ? readError : S_FALSE;
    }
    current = std::move(pending.front());
    pending.pop_front();
    if (type != nullptr) *type = current.type;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE MoveToFirstAttribute() override {
    if (HRESULT failure = Forced("MoveToFirstAttribute")) return failure;
    if (current.attributes.empty()) return S_FALSE;
    attribute = 0;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE MoveToNextAttribute() override {
    if (HRESULT failure = Forced("MoveToNextAttribute")) return failure;
    if (attribute + 1 >= static_cast<int>(current.attributes.size())) return S_FALSE;
    ++attribute;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE MoveToElement() override {
    if (HRESULT failure = Forced("MoveToElement")) return failure;
    if (attribute < 0) return S_FALSE;
    attribute = -1;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetQualifiedName(LPCWSTR* name, UINT* length) override {
    if (HRESULT failure = Forced("GetQualifiedName")) return failure;
    return Hand(CurrentNames().qualifiedName, name, length);
  }

  HRESULT STDMETHODCALLTYPE GetLocalName(LPCWSTR* name, UINT* length) override {
    if (HRESULT failure = Forced("GetLocalName")) return failure;
    return Hand(CurrentNames().localName, name, length);
  }

  HRESULT STDMETHODCALLTYPE GetPrefix(LPCWSTR* prefix, UINT* length) override {
    if (HRESULT failure = Forced("GetPrefix")) return failure;
    return Hand(CurrentNames().prefix, prefix, length);
  }

  HRESULT STDMETHODCALLTYPE GetValue(LPCWSTR* value, UINT* length) override {
    if (HRESULT failure = Forced("GetValue")) return failure;
    return Hand(attribute >= 0 ? current.attributes[static_cast<std::size_t>(attribute)].value : current.value,
                value, length);
  }

  BOOL STDMETHODCALLTYPE IsDefault() override { return FALSE; }

  BOOL STDMETHODCALLTYPE IsEmptyElement() override {
    return current.type == XmlNodeType_Element && current.empty ? TRUE : FALSE;
  }

 private:
  ~StandInXmlReader() { ReleaseInput(); }

  void ReleaseInput() {
    if (input != nullptr) input->Release();
    input = nullptr;
    parsed = false;
    pending.clear();
    current = Node();
    attribute = -1;
    readError = S_OK;
  }

  // Reads the whole stream and queues its nodes; the reading error, if any.
  HRESULT Collect() {
    std::string bytes;
    char buffer[4096];
    for (;;) {
      ULONG got = 0;
      const HRESULT result = input->Read(buffer, sizeof buffer, &got);
      if (FAILED(result)) return result;
      if (got == 0) break;
      bytes.append(buffer, got);
    }
    InitLibxml2();
    NodeCollector collector(StartsWithDeclaration(bytes));
    const HRESULT result = collector.Parse(bytes);
    pending = std::move(collector.nodes);
    return result;
  }

  const Names& CurrentNames() const {
    return attribute >= 0 ? current.attributes[static_cast<std::size_t>(attribute)].names : current.names;
  }

  static HRESULT Hand(const std::u16string& text, LPCWSTR* out, UINT* length) {
    if (out == nullptr) return E_INVALIDARG;
    *out = text.c_str();
    if (length != nullptr) *length = static_cast<UINT>(text.size());
    return S_OK;
  }

  ISequentialStream* input = nullptr;
  bool parsed = false;
  HRESULT readError = S_OK;
  std::deque<Node> pending;
  Node current;
  int attribute = -1;
};

}  // namespace

HRESULT CreateXmlReader(REFIID iid, void** reader, IMalloc* malloc) {
  (void)malloc;
  if (HRESULT failure = Forced("CreateXmlReader")) return failure;
  if (reader == nullptr) return E_INVALIDARG;
  *reader = nullptr;
  StandInXmlReader* created = new StandInXmlReader();
  const HRESULT result = created->QueryInterface(iid, reader);
  created->Release();
  return result;
}

namespace standin {

void FailXmlCall(const std::string& name, int nth, HRESULT code) {
  std::lock_guard<std::mutex> lock(forcedMutex);
  forcedFailures[name] = ForcedFailure{nth, code, 0};
}

namespace detail {
void ResetXmlLite() {
  std::lock_guard<std::mutex> lock(forcedMutex);
  forcedFailures.clear();
}
}  // namespace detail
}  // namespace standin
