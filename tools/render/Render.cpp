/*
 * Carries out one command line: a picture, a mask or the frames of a transition is drawn into
 * memory and written as image files. RunRender parses the arguments, calls the runner for the
 * command and turns exceptions into messages and exit codes, so the code beneath it reports
 * failure by throwing. For a transition, TTransitionRun configures an effect, loads both pictures
 * and fires the effect's timer by hand. The effect's OnFrameDrawn event hands every drawn frame to
 * a sink, which writes the selected ones through TFrameFiles.
 */
#include "tools/render/Render.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <ostream>
#include <system_error>

#include "base/Exceptions.h"
#include "imaging/PictureLoader.h"
#include "imaging/UserPicture.h"
#include "tools/render/ImageWriter.h"

namespace corvelle::render {
namespace {

namespace fs = std::filesystem;

int MaskDraw(const std::string& name) {
  // The position found is the maskDraw that ConfigureMaskEffect expects: "plasma" gives 3. Since
  // `name` is a std::string, the search compares text, not the pointers held in the array.
  const auto at = std::find(kMaskNames.begin(), kMaskNames.end(), name);
  if (at == kMaskNames.end()) throw Exception("unknown mask '" + name + "'");
  return static_cast<int>(at - kMaskNames.begin());
}

std::string FrameFileName(int32_t frame, TImageFormat format) {
  // Four digits are a minimum width: frame 7 gives frame-0007, so names sort in frame order up to
  // 9999, and frame 12345 keeps all its digits.
  char name[32];
  std::snprintf(name, sizeof name, "frame-%04d", static_cast<int>(frame));
  return name + std::string(Extension(format));
}

// The files one transition run writes into its directory. Unless Keep is called, a failed
// run takes them away again, and the directory too if the run made it.
class TFrameFiles {
 public:
  TFrameFiles(fs::path dir, TImageFormat format) : dir_(std::move(dir)), format_(format) {
    std::error_code ec;
    const fs::file_status status = fs::status(dir_, ec);
    if (fs::exists(status)) {
      if (!fs::is_directory(status)) throw Exception("cannot write into '" + dir_.string() + "': not a directory");
      return;
    }
    // A status that could not be read also arrives here, and the error of this call is the one
    // reported. Only the last level is created, so the parent directory must exist.
    fs::create_directory(dir_, ec);
    if (ec) throw Exception("cannot make the directory '" + dir_.string() + "': " + ec.message());
    made_ = true;
  }
  ~TFrameFiles() {
    if (kept_) return;
    std::error_code ignored;
    // Errors are ignored because this runs while an exception is passing, when a second one would
    // end the program. The files go first: fs::remove deletes a directory only if it is empty, so
    // one that holds anything else stays.
    for (const fs::path& file : written_) fs::remove(file, ignored);
    if (made_) fs::remove(dir_, ignored);
  }
  TFrameFiles(const TFrameFiles&) = delete;
  TFrameFiles& operator=(const TFrameFiles&) = delete;

  void Write(const std::string& name, const TFastDIB& image) {
    const fs::path path = dir_ / name;
    WriteImage(path, image, format_);
    written_.push_back(path);
  }
  size_t Count() const { return written_.size(); }
  void Keep() { kept_ = true; }

 private:
  fs::path dir_;
  TImageFormat format_;
  std::vector<fs::path> written_;
  bool made_ = false;
  bool kept_ = false;
};

int RunPicture(const TOptions& o) {
  const TImageFormat format = FormatFor(o, o.Out);
  TFastDIB picture;
  if (o.File.empty())
    RenderPicture(o.Index, o.Width, o.Height, picture);
  else
    RenderFile(o.File, o.Width, o.Height, picture);
  WriteImage(o.Out, picture, format);
  return 0;
}

int RunMask(const TOptions& o) {
  const TImageFormat format = FormatFor(o, o.Out);
  TFastDIB mask;
  RenderMask(o.MaskName, o.Width, o.Height, mask);
  WriteImage(o.Out, mask, format);
  return 0;
}

int RunTransition(const TOptions& o, std::ostream& err) {
  TTransitionRun run(o);
  const int32_t ticks = run.Ticks();
  const std::vector<int32_t> frames = o.Frames.Resolve(ticks);
  // This keeps frames.back() below valid: an empty selection goes on only together with `end`,
  // which needs no last frame.
  if (frames.empty() && !o.Frames.End()) throw TUsageError("--frames selects no frame");
  // Without `end` there is no need to tick past the last frame asked for.
  const int32_t lastTick = o.Frames.End() ? ticks : frames.back();
  const TImageFormat format = FormatFor(o, "");
  const bool progress = !o.Quiet && lastTick > 1;

  TFrameFiles files(o.Out, format);
  // One forward pass matches the selection against the ticks, so it relies on Resolve returning
  // strictly ascending numbers. After a repeated or smaller number `next` would wait for a tick
  // already gone, and no later frame would be written.
  auto next = frames.begin();
  try {
    run.Run(lastTick, [&](int32_t frame, const TFastDIB& dest) {
      if (progress) err << "\rcorvelle-render: frame " << frame << " of " << ticks << std::flush;
      if (next != frames.end() && *next == frame) {
        files.Write(FrameFileName(frame, format), dest);
        ++next;
      }
    });
    if (o.Frames.End()) {
      // The base Step turns the timer off and then drops any error of the final copy of Target,
      // without calling OnFinish. Such a failure shows here, as a run that never finished.
      if (!run.Finished()) throw Exception("the transition did not end after its " + std::to_string(ticks) + " ticks");
      files.Write(std::string("frame-end") + Extension(format), run.Dest());
    }
  } catch (...) {
    // The progress line has no line end of its own; this keeps the error message from being
    // appended to it.
    if (progress) err << "\n";
    throw;
  }
  files.Keep();
  // The trailing spaces cover what a longer progress line would leave visible.
  if (progress)
    err << "\rcorvelle-render: " << files.Count() << (files.Count() == 1 ? " file" : " files") << " written to "
        << o.Out << "      \n";
  return 0;
}

}  // namespace

void RenderPicture(int32_t index, int32_t width, int32_t height, TFastDIB& picture) {
  TJpegFriend decoder;
  TFastDIB decodeBuffer;
  picture.Allocate(width, height, 32);
  LoadPicture(index, picture, decoder, decodeBuffer);
}

void RenderFile(const std::string& path, int32_t width, int32_t height, TFastDIB& picture) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Exception("cannot open " + path);
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw Exception("cannot read " + path);
  TJpegFriend decoder;
  TFastDIB decodeBuffer;
  picture.Allocate(width, height, 32);
  const std::wstring name(path.begin(), path.end());  // only its extension matters
  const TPictureKind kind = PictureKindOfName(name);
  if (kind == TPictureKind::None) throw Exception(path + ": not a kind of picture this build reads");
  try {
    LoadUserPicture(data.data(), data.size(), kind, picture, decoder, decodeBuffer);
  } catch (const Exception& e) {
    // Only the message of an Exception gains the path. A std::bad_alloc passes through unchanged
    // to its own handler in RunRender.
    throw Exception(path + ": " + e.what());
  }
}

void RenderMask(const std::string& name, int32_t width, int32_t height, TFastDIB& mask) {
  // PrepareMask reads only the frame's size, so the stand-in frame needs no 32-bit storage.
  TFastDIB frame;
  frame.Allocate(width, height, 8);
  TMaskEff effect;
  effect.MaskName = name;
  effect.Dest = &frame;
  // The transition drops a load failure and runs with every mask value 0; a picture of that
  // would only mislead, so here it is an error.
  LoadMaskImage(effect.MaskName, effect.MaskImage);
  effect.PrepareMask();
  // PrepareMask drops its errors, so the result has to be judged by the shape of Mask.
  if (effect.Mask.Width() != width || effect.Mask.Height() != height || effect.Mask.Bpp() != 8)
    throw Exception("the mask '" + name + "' could not be scaled to " + std::to_string(width) + "x" +
                    std::to_string(height));
  mask.CopyFrom(effect.Mask, true);
}

TTransitionRun::TTransitionRun(const TOptions& options) : options_(options) {
  // The controller creates and configures the effect before it loads the incoming picture.
  if (options_.Effect == TEffectKind::Mask) {
    auto mask = std::make_unique<TMaskEff>();
    ConfigureMaskEffect(*mask, options_.Reversed ? 1 : 0, MaskDraw(options_.MaskName), options_.Rotozoom,
                        options_.Smooth, options_.Speed);
    effect_ = std::move(mask);
  } else {
    // The zoom-in takes only the smoothing option; its frame count stays at the 128 set by the
    // base constructor.
    auto zoom = std::make_unique<TZoomIN>();
    zoom->Smooth = options_.Smooth;
    effect_ = std::move(zoom);
  }
}

int32_t TTransitionRun::Ticks() const {
  // A high speed can make the count negative: 11 gives 192 - 204 = -12. The effect still draws one
  // frame before its first tick ends it, hence the minimum of 1.
  return std::max(effect_->Frames, int32_t{1});
}

void TTransitionRun::Run(int32_t lastTick, const TFrameSink& sink) {
  // The buffers as the show's first size notification makes them: the frame black, both
  // pictures of its size and format.
  dest_.Allocate(options_.Width, options_.Height, 32);
  const auto load = [this](int32_t index, const std::string& file, TFastDIB& picture) {
    if (file.empty()) {
      picture.CopyFrom(dest_, false);
      LoadPicture(index, picture, decoder_, decodeBuffer_);
    } else {
      RenderFile(file, options_.Width, options_.Height, picture);
    }
  };
  load(options_.From, options_.FromFile, fromPicture_);
  load(options_.To, options_.ToFile, toPicture_);
  // At every change but the show's first the frame holds the outgoing picture: the previous
  // transition ended with it.
  if (!options_.StartBlack) dest_.CopyFrom(fromPicture_, true);

  // The handlers below are lambdas without captures, so everything they need reaches them through
  // this one pointer.
  struct TContext {
    const TFrameSink* Sink;
    TTransitionRun* Run;
  } context{&sink, this};
  // The buffers must be assigned before Start, which already reads them: TMaskEff sizes its
  // buffers from Dest, TZoomIN from Source.
  effect_->Dest = &dest_;
  effect_->Source = &fromPicture_;
  effect_->Target = &toPicture_;
  effect_->OnFinish =
      TNotifyEvent::Of([](void* c, TObject*) { static_cast<TContext*>(c)->Run->finished_ = true; }, &context);
  effect_->OnFrameDrawn = TNotifyEvent::Of(
      [](void* c, TObject* sender) {
        auto* ctx = static_cast<TContext*>(c);
        (*ctx->Sink)(static_cast<TTransitionEffect*>(sender)->Frame, ctx->Run->dest_);
      },
      &context);
  // The context lives only as long as this call, so the events go with it, however it ends.
  struct TUnbind {
    TTransitionEffect& Effect;
    ~TUnbind() {
      Effect.OnFrameDrawn.Clear();
      Effect.OnFinish.Clear();
    }
  } unbind{*effect_};

  // Start sets Frame to 1, so `tick` and the effect's Frame agree at each Fire. With 128 frames,
  // tick 128 draws the last one, moves Frame to 129 and ends the transition; a lastTick of 50
  // leaves frame 50 in dest_ and finished_ false.
  effect_->Start();
  for (int32_t tick = 1; tick <= lastTick && !finished_ && effect_->Timer->Enabled(); ++tick) effect_->Timer->Fire();
}

int RunRender(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    const TOptions options = ParseOptions(args);
    switch (options.Command) {
      case TCommand::Help:
        out << UsageText();
        return 0;
      case TCommand::Picture:
        return RunPicture(options);
      case TCommand::Mask:
        return RunMask(options);
      case TCommand::Transition:
        return RunTransition(options, err);
    }
    return 0;
  } catch (const TUsageError& e) {
    // Besides ParseOptions, RunTransition can raise this: whether --frames selects anything
    // depends on the tick count, known only once the effect is configured.
    err << "corvelle-render: " << e.what() << "\n";
    return 2;
  } catch (const std::bad_alloc&) {
    // std::bad_alloc derives from std::exception, so this handler has to stand before the general
    // one.
    err << "corvelle-render: out of memory\n";
    return 1;
  } catch (const std::exception& e) {
    err << "corvelle-render: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace corvelle::render
