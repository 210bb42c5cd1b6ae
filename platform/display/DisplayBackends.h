// The display back ends outside the offscreen one: "sdl" (a desktop window) and "fb" (the
// Linux framebuffer). Each registers itself at static initialisation; a program that
// wants them calls registerDisplayBackends() once before the surface engine starts, which
// also keeps their code in a statically linked program.
#pragma once

namespace tavro {

// Any thread, idempotent.
void registerDisplayBackends();

}  // namespace tavro
