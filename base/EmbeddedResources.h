// The native build's table of embedded resources, generated from the resource script.
#pragma once

namespace corvelle {

struct TEmbeddedResource {
  const char* Name;  // the script's integer id or NAME, as written there
  const unsigned char* Begin;
  const unsigned char* End;
};

// Ends with an entry whose Name is null.
extern const TEmbeddedResource kEmbeddedResources[];

}  // namespace corvelle
