// Host stand-in for XmlLite's pull reader (xmllite).
#ifndef TALLYVOX_STANDIN_XMLLITE_H
#define TALLYVOX_STANDIN_XMLLITE_H

#include <windows.h>
#include <objbase.h>

enum XmlNodeType {
  XmlNodeType_None = 0,
  XmlNodeType_Element = 1,
  XmlNodeType_Attribute = 2,
  XmlNodeType_Text = 3,
  XmlNodeType_CDATA = 4,
  XmlNodeType_ProcessingInstruction = 7,
  XmlNodeType_Comment = 8,
  XmlNodeType_DocumentType = 10,
  XmlNodeType_Whitespace = 13,
  XmlNodeType_EndElement = 15,
  XmlNodeType_XmlDeclaration = 17,
};

enum XmlReaderProperty { XmlReaderProperty_DtdProcessing = 4 };
enum DtdProcessing { DtdProcessing_Prohibit = 0, DtdProcessing_Parse = 1 };

// Reading errors (the codes XmlLite gives).
#define MX_E_INPUTEND static_cast<HRESULT>(0xC00CEE01u)
#define WC_E_SYNTAX static_cast<HRESULT>(0xC00CEE2Du)
#define WC_E_DTDPROHIBITED static_cast<HRESULT>(0xC00CEE4Fu)
#define NC_E_UNDECLAREDPREFIX static_cast<HRESULT>(0xC00CEE65u)

// Reads a document one node at a time. Texts it hands out stay valid until
// the next Read.
struct IXmlReader : IUnknown {
  // The stream to read from (an ISequentialStream).
  virtual HRESULT STDMETHODCALLTYPE SetInput(IUnknown* input) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetProperty(UINT property, LONG_PTR value) = 0;
  // S_OK and the next node's type; S_FALSE at the end; a failure code on a
  // reading error, and the same code on every later call.
  virtual HRESULT STDMETHODCALLTYPE Read(XmlNodeType* type) = 0;
  // S_FALSE when the node has no attributes (or no more).
  virtual HRESULT STDMETHODCALLTYPE MoveToFirstAttribute() = 0;
  virtual HRESULT STDMETHODCALLTYPE MoveToNextAttribute() = 0;
  // Back from an attribute to its node; S_FALSE when not on an attribute.
  virtual HRESULT STDMETHODCALLTYPE MoveToElement() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetQualifiedName(LPCWSTR* name, UINT* length) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetLocalName(LPCWSTR* name, UINT* length) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPrefix(LPCWSTR* prefix, UINT* length) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetValue(LPCWSTR* value, UINT* length) = 0;
  // Whether the attribute came from a document type's defaults.
  virtual BOOL STDMETHODCALLTYPE IsDefault() = 0;
  // Whether the element was written as one empty-element tag (<a/>).
  virtual BOOL STDMETHODCALLTYPE IsEmptyElement() = 0;

 protected:
  ~IXmlReader() = default;
};

extern const IID IID_IXmlReader;

// A new reader; malloc may be null (the default allocator).
HRESULT CreateXmlReader(REFIID iid, void** reader, IMalloc* malloc);

#endif
