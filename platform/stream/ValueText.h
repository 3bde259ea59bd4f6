#pragma once
// Internal: the value notation of the component text stream.
