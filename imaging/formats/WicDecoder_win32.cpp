// WIC through COM: the factory, a stream over the file's bytes, the decoder WIC chooses for
// them, its first frame converted to 32-bit BGRA and copied in bands.
#include <initguid.h>  // the WIC class and format identifiers, defined here
#include <wincodec.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "base/Exceptions.h"
#include "imaging/formats/ExifOrientation.h"
#include "imaging/formats/Rgba8.h"
#include "imaging/formats/WicDecoder.h"

namespace corvelle {
namespace {

// Rows copied out of WIC at a time, between two checks of cancel.
constexpr UINT kBandRows = 64;

// The program decodes these itself; WIC never sees them. Nor icons and cursors, which a
// folder of photographs holds only as its own decoration.
constexpr const wchar_t* kOwnExtensions[] = {L".jpg",  L".jpeg", L".jpe", L".jfif", L".png", L".webp",
                                             L".heic", L".heif", L".hif", L".avif", L".ico", L".cur"};

template <typename T>
class TCom {
 public:
  TCom() = default;
  ~TCom() {
    if (p_) p_->Release();
  }
  TCom(const TCom&) = delete;
  TCom& operator=(const TCom&) = delete;
  T* operator->() const { return p_; }
  T* Get() const { return p_; }
  T** Out() { return &p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// COM for the calling thread for as long as it is needed; a thread that already has it (in
// either apartment kind) keeps what it has.
class TComScope {
 public:
  TComScope() : hr_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~TComScope() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  TComScope(const TComScope&) = delete;
  TComScope& operator=(const TComScope&) = delete;

 private:
  HRESULT hr_;
};

[[noreturn]] void Fail(const std::string& why) {
  throw Exception("Picture: " + why);
}

void Check(HRESULT hr, const char* what) {
  if (FAILED(hr)) Fail(std::string(what) + " failed");
}

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return s;
}

// A decoder's extensions, as WIC gives them: ".tiff,.tif" (Wine separates them with ';').
std::vector<std::wstring> ExtensionsOf(IWICBitmapCodecInfo* info) {
  UINT length = 0;
  if (FAILED(info->GetFileExtensions(0, nullptr, &length)) || length == 0 || length > 4096) return {};
  std::wstring text(length, L'\0');
  if (FAILED(info->GetFileExtensions(length, text.data(), &length))) return {};
  text.resize(wcsnlen(text.c_str(), text.size()));
  std::vector<std::wstring> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(L",;", start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring e = Lower(text.substr(start, end - start));
    e.erase(0, e.find_first_not_of(L' '));
    while (!e.empty() && e.back() == L' ') e.pop_back();
    if (e.size() > 1 && e[0] == L'.') out.push_back(e);
    start = end + 1;
  }
  return out;
}

void CreateFactory(TCom<IWICImagingFactory>& factory) {
  Check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                         reinterpret_cast<void**>(factory.Out())),
        "WIC");
}

std::vector<std::wstring> AskWic() {
  const TComScope com;
  std::vector<std::wstring> out;
  TCom<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(factory.Out()))))
    return out;
  TCom<IEnumUnknown> decoders;
  if (FAILED(factory->CreateComponentEnumerator(WICDecoder, WICComponentEnumerateDefault, decoders.Out()))) return out;
  for (;;) {
    TCom<IUnknown> item;
    ULONG fetched = 0;
    if (decoders->Next(1, item.Out(), &fetched) != S_OK || fetched != 1) break;
    TCom<IWICBitmapDecoderInfo> info;
    if (FAILED(item->QueryInterface(IID_IWICBitmapDecoderInfo, reinterpret_cast<void**>(info.Out())))) continue;
    for (const std::wstring& e : ExtensionsOf(info.Get())) {
      const bool own = std::find(std::begin(kOwnExtensions), std::end(kOwnExtensions), e) != std::end(kOwnExtensions);
      if (!own && std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

const std::vector<std::wstring>& WicExtensions() {
  static const std::vector<std::wstring> extensions = AskWic();
  return extensions;
}

void DecodeWic(const uint8_t* data, size_t size, const std::wstring& extension, int64_t maxPixels, TFastDIB& image,
               int& orientation, const TDecodeControl& cancel) {
  orientation = kOrientationUpright;
  if (!data || size == 0 || size > 0xFFFFFFFFu) Fail("empty or too large");
  const TComScope com;
  TCom<IWICImagingFactory> factory;
  CreateFactory(factory);
  TCom<IWICStream> stream;
  Check(factory->CreateStream(stream.Out()), "WIC stream");
  Check(stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size)), "WIC stream");
  TCom<IWICBitmapDecoder> decoder;
  Check(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.Out()),
        "Recognising the picture");

  // WIC finds a decoder by the content; the file's name must promise that format.
  TCom<IWICBitmapDecoderInfo> info;
  Check(decoder->GetDecoderInfo(info.Out()), "Decoder information");
  const std::vector<std::wstring> ownExtensions = ExtensionsOf(info.Get());
  if (std::find(ownExtensions.begin(), ownExtensions.end(), Lower(extension)) == ownExtensions.end())
    Fail("not the format its name promises");
  GUID container{};
  Check(decoder->GetContainerFormat(&container), "Container format");

  TCom<IWICBitmapFrameDecode> frame;
  Check(decoder->GetFrame(0, frame.Out()), "First frame");
  UINT width = 0, height = 0;
  Check(frame->GetSize(&width, &height), "Picture size");
  if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX ||
      int64_t{width} * int64_t{height} > maxPixels)
    Fail("size of " + std::to_string(width) + " x " + std::to_string(height) + " pixels refused");

  TCom<IWICFormatConverter> converter;
  Check(factory->CreateFormatConverter(converter.Out()), "Converter");
  Check(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                              WICBitmapPaletteTypeCustom),
        "Conversion");

  image.Allocate(static_cast<int32_t>(width), -static_cast<int32_t>(height), 32);
  const UINT stride = static_cast<UINT>(image.Stride());
  for (UINT top = 0; top < height; top += kBandRows) {
    ThrowIfCancelled(cancel);
    const UINT rows = std::min(kBandRows, height - top);
    const WICRect band{0, static_cast<INT>(top), static_cast<INT>(width), static_cast<INT>(rows)};
    BYTE* out = image.Bits() + size_t{top} * stride;
    Check(converter->CopyPixels(&band, stride, stride * rows, out), "Reading the pixels");
    for (UINT i = 0; i < rows * width; ++i) {
      BYTE* p = out + size_t{i / width} * stride + size_t{i % width} * 4;
      p[0] = OverBlack8(p[0], p[3]);
      p[1] = OverBlack8(p[1], p[3]);
      p[2] = OverBlack8(p[2], p[3]);
      p[3] = 0;
    }
  }
  // A TIFF file is itself the TIFF structure that EXIF blocks carry: its first directory's
  // orientation tag says how to stand it upright.
  if (IsEqualGUID(container, GUID_ContainerFormatTiff)) orientation = TiffOrientation(data, size);
}

}  // namespace corvelle
