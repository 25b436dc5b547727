// corvelle-render: what the screen saver's buffers hold, drawn without a window, a timer or a
// display, by the same core code the show runs.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "imaging/FastDIB.h"
#include "imaging/formats/JpegDecoder.h"
#include "tools/render/Options.h"
#include "transitions/uEffects.h"

namespace corvelle::render {

// Catalogue picture `index` in a 32-bit buffer of width x height, loaded as the show loads it.
void RenderPicture(int32_t index, int32_t width, int32_t height, TFastDIB& picture);

// The photograph in the file at `path`, in a 32-bit buffer of width x height, loaded as the
// folder show loads it (its format by its name). Exception when it cannot be read or decoded.
void RenderFile(const std::string& path, int32_t width, int32_t height, TFastDIB& picture);

// The mask `name` as the mask transition scales it for a frame of width x height: 8 bits per
// pixel, one level index (0 to 235) per frame pixel. Exception when it cannot be loaded.
void RenderMask(const std::string& name, int32_t width, int32_t height, TFastDIB& mask);

// One transition, set up as the slide show sets it up (its configuration rule, with the
// options' values where the show draws random ones) and driven by ticking its timer by hand.
class TTransitionRun {
 public:
  // Creates and configures the effect; the pictures are loaded by Run.
  explicit TTransitionRun(const TOptions& options);

  // The ticks the transition takes: its frame count, and at least one.
  int32_t Ticks() const;

  // Called once tick `frame` has drawn its frame, with Dest as drawn; on the last tick that is
  // before the final copy of the incoming picture.
  using TFrameSink = std::function<void(int32_t frame, const TFastDIB& dest)>;

  // Loads both pictures, starts the effect and ticks it, up to and including tick `lastTick`
  // (the whole transition when that is Ticks()); `sink` sees every tick. Errors of `sink`
  // end the run and pass to the caller.
  void Run(int32_t lastTick, const TFrameSink& sink);

  // Whether the transition has ended: Dest then equals the incoming picture.
  bool Finished() const { return finished_; }
  const TFastDIB& Dest() const { return dest_; }
  const TTransitionEffect& Effect() const { return *effect_; }

 private:
  TOptions options_;
  TJpegFriend decoder_;
  TFastDIB decodeBuffer_;
  TFastDIB fromPicture_;
  TFastDIB toPicture_;
  TFastDIB dest_;
  std::unique_ptr<TTransitionEffect> effect_;
  bool finished_ = false;
};

// The whole program on an argument list (without the program name): messages go to `err`,
// --help to `out`. Returns the exit code: 0 done, 1 rendering or writing failed, 2 the command
// line is wrong.
int RunRender(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace corvelle::render
