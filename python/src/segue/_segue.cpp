// segue._segue: libsegue's transitions over numpy arrays. The library is linked in
// statically; the package around this module (segue/__init__.py) adds the table as Python
// objects, frames() and Pillow pictures.
//
// Every array is checked for what it is (dtype: TypeError), how it is laid out (shape,
// size, rows, read-only: ValueError) before the library sees it; what the library then
// refuses arrives as segue.SegueError with its status. Frames are drawn with the GIL
// released and under the transition's own lock, so that threads of Python draw at once
// and one transition is never used by two threads at a time.

#include <segue/segue.h>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace {

// ---- Errors ---------------------------------------------------------------------------

// A status other than SEGUE_OK, with the library's message and what was being done. It is
// plain C++ so that it can be thrown while the GIL is released.
struct LibraryRefusal {
    segue_status status;
    std::string message;
};

[[noreturn]] void refuse(segue_status status, const std::string& doing, const char* message = nullptr) {
    const std::string said = message != nullptr ? message : segue_status_message(status);
    throw LibraryRefusal{status, doing.empty() ? said : doing + ": " + said};
}

void check(segue_status status, const char* doing) {
    if (status != SEGUE_OK) refuse(status, doing);
}

PyObject* segueErrorType = nullptr;

// segue.SegueError(message) with .status: a segue.Status once the package is imported.
void raiseSegueError(const LibraryRefusal& refusal) {
    py::object status = py::int_(static_cast<int>(refusal.status));
    try {
        status = py::module_::import("segue").attr("Status")(status);
    } catch (py::error_already_set&) {
        // Not a status the package names (or the package is not imported): the number.
    }
    py::object error = py::reinterpret_borrow<py::object>(segueErrorType)(refusal.message);
    error.attr("status") = status;
    PyErr_SetObject(segueErrorType, error.ptr());
}

// Text as a C string for the library. A C string ends at its first NUL, so a NUL within the
// text goes over as U+FFFD, which no name or curve of the library holds: "clock\0x" names
// no effect here, as it names none in Python.
std::string cText(std::string text) {
    for (size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at)) {
        text.replace(at, 1, "\xEF\xBF\xBD");
    }
    return text;
}

std::string typeName(py::handle object) { return py::str(py::type::handle_of(object).attr("__name__")); }

// A whole number from Python: TypeError for anything else (a float, a string).
py::int_ wholeNumber(py::handle object, const std::string& what) {
    if (!PyIndex_Check(object.ptr())) {
        throw py::type_error(what + " must be an int, not " + typeName(object));
    }
    PyObject* number = PyNumber_Index(object.ptr());  // an __index__ of its own may raise
    if (number == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::int_>(number);
}

// A number from 0 to 2^32 - 1 (a size or a count): ValueError outside it.
uint32_t unsignedNumber(py::handle object, const std::string& what) {
    const py::int_ number = wholeNumber(object, what);
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (overflow != 0 || value < 0 || value > std::numeric_limits<uint32_t>::max()) {
        throw py::value_error(what + " must be from 0 to 4294967295, not " + std::string(py::str(py::handle(number))));
    }
    return static_cast<uint32_t>(value);
}

// A time in ms: at least 0; past 2^32 - 1 it is as late as the library's latest time,
// which is as late as any time at or past the duration.
uint32_t timeOf(py::handle object) {
    const py::int_ number = wholeNumber(object, "the time");
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (overflow < 0 || (overflow == 0 && value < 0)) {
        throw py::value_error("the time must be 0 ms or later, not " + std::string(py::str(py::handle(number))));
    }
    if (overflow > 0 || value > std::numeric_limits<uint32_t>::max()) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(value);
}

// A parameter's value for segue_params_set: one beyond 64 bits is held at the nearest
// 64-bit value, which lies outside every range of the table just as it does.
int64_t parameterValue(py::handle object, const std::string& name) {
    const py::int_ number = wholeNumber(object, "the parameter " + name);
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (overflow > 0) return std::numeric_limits<int64_t>::max();
    if (overflow < 0) return std::numeric_limits<int64_t>::min();
    return value;
}

// ---- Arrays ---------------------------------------------------------------------------

struct Layout {
    uint32_t width;
    uint32_t height;
    uint32_t bitsPerPixel;

    uint32_t bytesPerPixel() const { return bitsPerPixel / 8; }
    uint64_t rowBytes() const { return uint64_t{width} * bytesPerPixel(); }
    // Rows as close as the library takes them: a row's bytes, up to a multiple of 4.
    uint64_t closestPitch() const { return (rowBytes() + 3) / 4 * 4; }
};

// One array's pixels as the library reads or writes them.
struct Pixels {
    void* data;
    uint32_t pitch;
};

std::string shapeText(const py::array& array) {
    std::string text = "(";
    for (py::ssize_t d = 0; d < array.ndim(); ++d) {
        text += (d > 0 ? ", " : "") + std::to_string(array.shape(d));
    }
    return text + (array.ndim() == 1 ? ",)" : ")");
}

bool isNativeUnsigned(const py::dtype& dtype, py::ssize_t itemsize) {
    const char order = dtype.byteorder();
    return dtype.kind() == 'u' && dtype.itemsize() == itemsize && !dtype.has_fields() && (order == '=' || order == '|');
}

// The pixels of `object` for a transition of `layout`: a numpy array of uint8 (H, W, 4)
// or uint32 (H, W) at 32 bits, uint16 (H, W) at 16, whose pixels lie next to each other
// within a row and whose rows lie strides[0] bytes apart, which is the pitch. Anything
// else is refused, never copied.
Pixels pixelsOf(py::handle object, const char* role, const Layout& layout, bool written) {
    const std::string name = role;
    if (!py::isinstance<py::array>(object)) {
        throw py::type_error(name + " must be a numpy array, not " + typeName(object));
    }
    const auto array = py::reinterpret_borrow<py::array>(object);
    const py::dtype dtype = array.dtype();
    const bool bytes = layout.bitsPerPixel == 32 && isNativeUnsigned(dtype, 1);
    const bool words = isNativeUnsigned(dtype, layout.bytesPerPixel());
    if (!bytes && !words) {
        throw py::type_error(name +
                             (layout.bitsPerPixel == 32 ? " must be uint8 (H, W, 4) or uint32 (H, W) at 32 bits"
                                                        : " must be uint16 (H, W) RGB565 at 16 bits") +
                             " per pixel, not " + std::string(py::str(py::handle(dtype))));
    }
    const py::ssize_t dimensions = bytes ? 3 : 2;
    if (array.ndim() != dimensions || (bytes && array.shape(2) != 4)) {
        throw py::value_error(name + " must have the shape " + (bytes ? "(H, W, 4)" : "(H, W)") + ", not " +
                              shapeText(array));
    }
    if (array.shape(0) != py::ssize_t{layout.height} || array.shape(1) != py::ssize_t{layout.width}) {
        throw py::value_error(name + " is " + std::to_string(array.shape(1)) + "x" + std::to_string(array.shape(0)) +
                              " pixels, the transition's pictures " + std::to_string(layout.width) + "x" +
                              std::to_string(layout.height));
    }
    // An empty picture has no pixels to lie anywhere, and a single row no pitch of its own:
    // the closest pitch covers the same bytes.
    const bool empty = layout.width == 0 || layout.height == 0;
    const bool pixelsTogether = empty ||
                                ((layout.width < 2 || array.strides(1) == py::ssize_t{layout.bytesPerPixel()}) &&
                                 (!bytes || array.strides(2) == 1));
    if (!pixelsTogether) {
        throw py::value_error(name + "'s pixels are not contiguous within a row (strides " +
                              std::to_string(array.strides(0)) + ", " + std::to_string(array.strides(1)) + ")");
    }
    const py::ssize_t pitch = layout.height > 1 && !empty ? array.strides(0)
                                                          : static_cast<py::ssize_t>(layout.closestPitch());
    if (pitch < 0) throw py::value_error(name + "'s rows run backwards (strides[0] is negative)");
    if (static_cast<uint64_t>(pitch) > std::numeric_limits<uint32_t>::max()) {
        throw py::value_error(name + "'s rows are " + std::to_string(pitch) +
                              " bytes apart: the library takes a pitch below 4 GiB");
    }
    if (written && !array.writeable()) throw py::value_error(name + " is read-only");
    const auto address = reinterpret_cast<std::uintptr_t>(array.data());
    if (address % (bytes ? 4 : layout.bytesPerPixel()) != 0) {
        throw py::value_error(name + "'s pixels do not start at a multiple of their size in memory");
    }
    return Pixels{const_cast<void*>(array.data()), static_cast<uint32_t>(pitch)};
}

// The pitch that the pictures of one call share (the library takes one format).
uint32_t sharedPitch(std::initializer_list<std::pair<const char*, Pixels>> pictures) {
    const auto& [firstName, first] = *pictures.begin();
    for (const auto& [name, pixels] : pictures) {
        if (pixels.pitch != first.pitch) {
            throw py::value_error(std::string("the rows of ") + name + " are " + std::to_string(pixels.pitch) +
                                  " bytes apart, those of " + firstName + " " + std::to_string(first.pitch) +
                                  ": one call's arrays share one pitch");
        }
    }
    return first.pitch;
}

// A new array like `like` (its dtype and shape, its pitch where that can hold the rows).
py::array arrayLike(py::handle like, const Layout& layout, uint32_t pitch) {
    const auto array = py::reinterpret_borrow<py::array>(like);
    const py::ssize_t itemsize = array.dtype().itemsize();
    const py::ssize_t bytesPerPixel = layout.bytesPerPixel();
    const bool pitchHolds = pitch % bytesPerPixel == 0 && pitch >= layout.rowBytes() && layout.height > 1;
    const py::ssize_t pixelsPerRow = pitchHolds ? pitch / bytesPerPixel : py::ssize_t{layout.width};
    std::vector<py::ssize_t> shape{py::ssize_t{layout.height}, pixelsPerRow};
    if (itemsize == 1) shape.push_back(4);
    py::array made(array.dtype(), shape);
    if (pixelsPerRow == py::ssize_t{layout.width}) return made;
    py::tuple rows(2);
    rows[0] = py::slice(py::none(), py::none(), py::none());
    rows[1] = py::slice(0, layout.width, 1);
    return made[rows];
}

// ---- Transitions ----------------------------------------------------------------------

struct TransitionDeleter {
    void operator()(segue_transition* transition) const { segue_transition_destroy(transition); }
};
using TransitionHandle = std::unique_ptr<segue_transition, TransitionDeleter>;

// One of the library's transitions, for buffers of one pitch.
struct PitchedTransition {
    uint32_t pitch;
    TransitionHandle transition;
};

// " (from MIN to MAX UNIT)" for the effect's parameter of that name, or "" for none.
std::string rangeText(segue_effect effect, const std::string& name) {
    const segue_effect_info* info = segue_effect_describe(effect);
    for (size_t p = 0; p < info->parameter_count; ++p) {
        const segue_parameter_info& parameter = info->parameters[p];
        if (name == parameter.name) {
            return " (from " + std::to_string(parameter.min_value) + " to " + std::to_string(parameter.max_value) +
                   (*parameter.unit != '\0' ? " " : "") + parameter.unit + ")";
        }
    }
    return "";
}

class Transition {
public:
    Transition(py::handle effect, py::handle width, py::handle height, py::handle bitsPerPixel, py::handle easing,
               py::handle threads, const py::kwargs& parameters) {
        if (!py::isinstance<py::str>(effect)) throw py::type_error("effect must be a str, not " + typeName(effect));
        effectName_ = effect.cast<std::string>();
        layout_ = {unsignedNumber(width, "width"), unsignedNumber(height, "height"),
                   unsignedNumber(bitsPerPixel, "bpp")};
        threads_ = unsignedNumber(threads, "threads");
        if (!easing.is_none() && !py::isinstance<py::str>(easing)) {
            throw py::type_error("easing must be a str or None, not " + typeName(easing));
        }
        easing_ = easing.is_none() ? "linear" : easing.cast<std::string>();

        segue_effect number;
        if (segue_effect_find(cText(effectName_).c_str(), &number) != SEGUE_OK) {
            refuse(SEGUE_ERROR_UNKNOWN_EFFECT, "effect " + std::string(py::repr(effect)));
        }
        check(segue_params_default(number, layout_.width, layout_.height, &params_), "the defaults");
        for (const auto& [key, value] : parameters) {
            const std::string name = py::str(key);
            const segue_status status = segue_params_set(&params_, cText(name).c_str(), parameterValue(value, name));
            if (status != SEGUE_OK) {
                refuse(status, effectName_ + " " + name + "=" + std::string(py::repr(value)) + rangeText(number, name));
            }
        }
        if (layout_.bitsPerPixel != 16 && layout_.bitsPerPixel != 32) refuse(SEGUE_ERROR_BITS_PER_PIXEL, "bpp");
        if (layout_.closestPitch() > std::numeric_limits<uint32_t>::max()) {
            throw py::value_error("a row of " + std::to_string(layout_.width) + " pixels at " +
                                  std::to_string(layout_.bitsPerPixel) + " bits is more than 4 GiB");
        }
        // The transition of rows as close as they can be; arrays of other pitches get
        // theirs when they come (transitionFor).
        transitions_.push_back({static_cast<uint32_t>(layout_.closestPitch()), make(layout_.closestPitch())});
        durationMs_ = segue_transition_duration_ms(transitions_.front().transition.get());
    }

    void draw(py::handle time, py::handle from, py::handle to, py::handle work) {
        const uint32_t ms = timeOf(time);
        const Pixels f = pixelsOf(from, "from_", layout_, false);
        const Pixels t = pixelsOf(to, "to", layout_, false);
        const Pixels w = pixelsOf(work, "work", layout_, true);
        const uint32_t pitch = sharedPitch({{"work", w}, {"from_", f}, {"to", t}});
        py::gil_scoped_release released;
        std::lock_guard<std::mutex> lock(mutex_);
        check(segue_transition_draw(inOrderTransition(pitch), ms, f.data, t.data, w.data), "draw");
        inOrderBegun_ = true;
    }

    py::object drawAlone(py::handle time, py::handle from, py::handle to, py::handle out) {
        const uint32_t ms = timeOf(time);
        const Pixels f = pixelsOf(from, "from_", layout_, false);
        const Pixels t = pixelsOf(to, "to", layout_, false);
        py::object result = out.is_none() ? py::object(arrayLike(from, layout_, f.pitch))
                                          : py::reinterpret_borrow<py::object>(out);
        const Pixels o = pixelsOf(result, "out", layout_, true);
        {
            py::gil_scoped_release released;
            std::lock_guard<std::mutex> lock(mutex_);
            // The library checks the pitch first; then the arrays must all have it.
            segue_transition* transition = transitionFor(f.pitch);
            sharedPitch({{"from_", f}, {"to", t}, {"out", o}});
            check(segue_transition_draw_alone(transition, ms, f.data, t.data, o.data), "draw_alone");
        }
        return result;
    }

    void finish(py::handle to, py::handle work) {
        const Pixels t = pixelsOf(to, "to", layout_, false);
        const Pixels w = pixelsOf(work, "work", layout_, true);
        const uint32_t pitch = sharedPitch({{"work", w}, {"to", t}});
        py::gil_scoped_release released;
        std::lock_guard<std::mutex> lock(mutex_);
        check(segue_transition_finish(inOrderTransition(pitch), t.data, w.data), "finish");
        inOrderBegun_ = true;
    }

    void close() {
        py::gil_scoped_release released;
        std::lock_guard<std::mutex> lock(mutex_);
        transitions_.clear();  // joins the transitions' threads
        closed_ = true;
    }

    bool closed() {
        std::lock_guard<std::mutex> lock(mutex_);
        return closed_;
    }

    void ensureOpen() {
        std::lock_guard<std::mutex> lock(mutex_);
        throwIfClosed();
    }

    std::string easing() {
        std::lock_guard<std::mutex> lock(mutex_);
        throwIfClosed();
        segue_transition* transition = transitions_.front().transition.get();
        std::string spelling(segue_transition_easing(transition, nullptr, 0), '\0');
        segue_transition_easing(transition, spelling.data(), spelling.size() + 1);
        return spelling;
    }

    const std::string& effect() const { return effectName_; }
    uint32_t width() const { return layout_.width; }
    uint32_t height() const { return layout_.height; }
    uint32_t bitsPerPixel() const { return layout_.bitsPerPixel; }
    uint32_t threads() const { return threads_; }
    uint32_t durationMs() const { return durationMs_; }

private:
    void throwIfClosed() const {
        if (closed_) throw py::value_error("the transition is closed");
    }

    // A library transition for buffers of `pitch` (a multiple of 4 that holds a row, or
    // the library refuses it), with the curve and threads asked for.
    TransitionHandle make(uint64_t pitch) const {
        const segue_format format{layout_.width, layout_.height, layout_.bitsPerPixel, static_cast<uint32_t>(pitch)};
        segue_transition* made = nullptr;
        check(segue_transition_create(&params_, &format, &made), effectName_.c_str());
        TransitionHandle transition(made);
        const std::string curve = cText(easing_);
        const segue_status easing = segue_transition_set_easing(made, curve.c_str());
        if (easing != SEGUE_OK) refuse(easing, "easing " + easing_, segue_easing_problem(curve.c_str()));
        check(segue_transition_set_threads(made, threads_), "threads");
        return transition;
    }

    // The transition that draws in-order frames: the first in-order call picks its
    // pitch, since the work buffer carries over from then on.
    segue_transition* inOrderTransition(uint32_t pitch) {
        throwIfClosed();
        PitchedTransition& inOrder = transitions_.front();
        if (inOrder.pitch == pitch) return inOrder.transition.get();
        if (inOrderBegun_) {
            throw py::value_error("in-order frames carry one work buffer over: its rows were " +
                                  std::to_string(inOrder.pitch) + " bytes apart, these are " + std::to_string(pitch));
        }
        if (transitions_.size() > 1 && transitions_.back().pitch == pitch) {
            std::swap(transitions_.front(), transitions_.back());
        } else {
            transitions_.front() = {pitch, make(pitch)};
        }
        return transitions_.front().transition.get();
    }

    // A transition for frames on their own, which remember nothing: the in-order one
    // when it has the pitch, else one kept beside it for the pitch last asked for.
    segue_transition* transitionFor(uint32_t pitch) {
        throwIfClosed();
        for (const PitchedTransition& made : transitions_) {
            if (made.pitch == pitch) return made.transition.get();
        }
        PitchedTransition another{pitch, make(pitch)};
        if (transitions_.size() > 1) transitions_.pop_back();
        transitions_.push_back(std::move(another));
        return transitions_.back().transition.get();
    }

    std::string effectName_;
    Layout layout_{};
    uint32_t threads_ = 1;
    std::string easing_;
    segue_params params_{};
    uint32_t durationMs_ = 0;

    std::mutex mutex_;                            // one thread at a time, for everything below
    std::vector<PitchedTransition> transitions_;  // the in-order one first
    bool inOrderBegun_ = false;
    bool closed_ = false;
};

// ---- The table ------------------------------------------------------------------------

py::object textOrNone(const char* text) { return text != nullptr ? py::object(py::str(text)) : py::object(py::none()); }

// The effects as the library describes them, in its order: dicts of plain values.
py::list effectTable() {
    py::list effects;
    for (size_t e = 0; e < segue_effect_count(); ++e) {
        const auto effect = static_cast<segue_effect>(e);
        const segue_effect_info* info = segue_effect_describe(effect);
        py::list parameters;
        for (size_t p = 0; p < info->parameter_count; ++p) {
            const segue_parameter_info& parameter = info->parameters[p];
            const segue_parameter_details* details = segue_effect_parameter_details(effect, p);
            py::dict entry;
            entry["name"] = parameter.name;
            entry["description"] = parameter.meaning;
            entry["unit"] = parameter.unit;
            entry["default"] = parameter.default_value;
            entry["default_text"] = parameter.default_text;
            entry["minimum"] = parameter.min_value;
            entry["maximum"] = parameter.max_value;
            entry["group"] = textOrNone(details != nullptr ? details->group : nullptr);
            parameters.append(entry);
        }
        py::dict entry;
        entry["name"] = info->name;
        entry["description"] = info->description;
        entry["parameters"] = parameters;
        effects.append(entry);
    }
    return effects;
}

py::list easingNames() {
    py::list names;
    for (size_t i = 0; i < segue_easing_count(); ++i) names.append(segue_easing_name(i));
    return names;
}

py::list statusNames() {
    py::list names;
    for (int status = 0; status < segue_status_count(); ++status) {
        names.append(py::make_tuple(segue_status_name(status), status));
    }
    return names;
}

}  // namespace

PYBIND11_MODULE(_segue, m) {
    // The signatures are written into the docstrings, as Python users read them.
    py::options options;
    options.disable_function_signatures();
    m.doc() = "libsegue, linked in statically: the transitions over numpy arrays (use the package segue)";

    segueErrorType = PyErr_NewExceptionWithDoc(
        "segue.SegueError", "What the library refused, with its message; .status is the segue.Status it returned.",
        PyExc_ValueError, nullptr);
    if (segueErrorType == nullptr) throw py::error_already_set();
    m.attr("SegueError") = py::reinterpret_borrow<py::object>(segueErrorType);
    py::register_exception_translator([](std::exception_ptr thrown) {
        try {
            if (thrown) std::rethrow_exception(thrown);
        } catch (const LibraryRefusal& refusal) {
            raiseSegueError(refusal);
        }
    });

    m.def("version", &segue_version, "version() -> str\n\nlibsegue's version, MAJOR.MINOR.PATCH.");
    m.def(
        "status_message", [](int status) { return segue_status_message(static_cast<segue_status>(status)); },
        py::arg("status"), "status_message(status: int) -> str\n\nThe library's one line for a status.");
    m.def("effect_table", &effectTable,
          "effect_table() -> list[dict]\n\nThe effects and their parameters as the library's table has them.");
    m.def("easing_names", &easingNames, "easing_names() -> list[str]\n\nThe named timing curves, linear first.");
    m.def("status_names", &statusNames,
          "status_names() -> list[tuple[str, int]]\n\n(name, number) of every status, named as segue.h spells it.");
    m.attr("MAX_THREADS") = SEGUE_MAX_THREADS;

    py::class_<Transition>(m, "Transition")
        .def(py::init([](py::handle effect, py::handle width, py::handle height, py::handle bpp, py::handle easing,
                         py::handle threads, const py::kwargs& parameters) {
                 return std::make_unique<Transition>(effect, width, height, bpp, easing, threads, parameters);
             }),
             py::arg("effect"), py::arg("width"), py::arg("height"), py::kw_only(), py::arg("bpp") = 32,
             py::arg("easing") = "linear", py::arg("threads") = 1)
        .def("draw", &Transition::draw, py::arg("t"), py::arg("from_"), py::arg("to"), py::arg("work"),
             "draw(t: int, from_: numpy.ndarray, to: numpy.ndarray, work: numpy.ndarray) -> None\n\n"
             "Draws the frame at t ms into work. Frames go in increasing time, into one work buffer\n"
             "that carries over from frame to frame; start it as the outgoing picture.")
        .def("draw_alone", &Transition::drawAlone, py::arg("t"), py::arg("from_"), py::arg("to"),
             py::arg("out") = py::none(),
             "draw_alone(t: int, from_: numpy.ndarray, to: numpy.ndarray, out: numpy.ndarray | None = None) -> "
             "numpy.ndarray\n\n"
             "The frame at t ms on its own, at any time and in any order, into out (a new array like\n"
             "from_, with its pitch, when out is None); returns out. At or past duration_ms it is to.")
        .def("finish", &Transition::finish, py::arg("to"), py::arg("work"),
             "finish(to: numpy.ndarray, work: numpy.ndarray) -> None\n\n"
             "Ends the transition: the whole incoming picture into work. In-order frames after it\n"
             "are refused (Status.FINISHED); frames on their own are not.")
        .def("close", &Transition::close,
             "close() -> None\n\nFrees the transition and its threads; then it draws no more (ValueError).")
        .def("__enter__",
             [](py::object self) {
                 self.cast<Transition&>().ensureOpen();
                 return self;
             })
        .def("__exit__", [](Transition& self, py::args) { self.close(); })
        .def_property_readonly("closed", &Transition::closed, "Whether close() has been called.")
        .def_property_readonly("duration_ms", &Transition::durationMs, "How long the transition runs, in ms.")
        .def_property_readonly("effect", &Transition::effect, "The effect's name.")
        .def_property_readonly("width", &Transition::width, "The pictures' width in pixels.")
        .def_property_readonly("height", &Transition::height, "The pictures' height in pixels.")
        .def_property_readonly("bpp", &Transition::bitsPerPixel, "Bits per pixel: 16 (RGB565) or 32.")
        .def_property_readonly("threads", &Transition::threads, "The threads each frame is drawn with.")
        .def_property_readonly("easing", &Transition::easing, "The timing curve, as the library spells it.")
        .def("__repr__", [](Transition& self) {
            return "<segue.Transition " + self.effect() + " " + std::to_string(self.width()) + "x" +
                   std::to_string(self.height()) + "@" + std::to_string(self.bitsPerPixel()) +
                   (self.closed() ? " closed>" : ">");
        });
}
