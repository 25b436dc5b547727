// Events are method pointers: a function together with the object it is bound to, tested
// for being assigned before each call.
#pragma once

#include <utility>

namespace corvelle {

// The root of every object that can be an event's sender.
class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

template <class... Args>
class TEvent {
 public:
  TEvent() = default;

  // Binds a member function of a live object: TEvent<...>::Of<&T::Handler>(this).
  template <auto Method, class T>
  static TEvent Of(T* object) {
    TEvent e;
    e.object_ = object;
    e.thunk_ = [](void* o, Args... args) { (static_cast<T*>(o)->*Method)(std::forward<Args>(args)...); };
    return e;
  }

  // Binds a free function and an opaque context; handy for tests and tools.
  static TEvent Of(void (*fn)(void*, Args...), void* context) {
    TEvent e;
    e.object_ = context;
    e.thunk_ = fn;
    return e;
  }

  bool Assigned() const { return thunk_ != nullptr; }
  void* Object() const { return object_; }
  void Clear() { *this = TEvent(); }

  void operator()(Args... args) const { thunk_(object_, std::forward<Args>(args)...); }

 private:
  void* object_ = nullptr;
  void (*thunk_)(void*, Args...) = nullptr;
};

using TNotifyEvent = TEvent<TObject*>;

}  // namespace corvelle
