// On X11 the icon goes to the window manager as pixels (_NET_WM_ICON), so the
// program carries it as PNG images, drawn from packaging/folder-analyzer.svg
// by scripts/make-icons.sh and compiled in (window_icon_images.cc).
#include <span>
#include <string>
#include <vector>

#include "app/tcl_objects.h"
#include "app/window_icon_images.h"
#include "app/window_identity.h"

int set_window_icon(Tcl_Interp* interp, const std::string& root) {
  std::vector<tcl_ref> words;
  words.reserve(4 + WINDOW_ICON_PNGS.size());
  words.emplace_back(text_obj("wm"));
  words.emplace_back(text_obj("iconphoto"));
  words.emplace_back(text_obj(root));
  words.emplace_back(text_obj("-default"));
  for (const std::span<const unsigned char> png : WINDOW_ICON_PNGS) {
    const tcl_ref data(Tcl_NewByteArrayObj(png.data(), static_cast<int>(png.size())));
    if (eval_words(interp, {text_obj("image"), text_obj("create"), text_obj("photo"),
                            text_obj("-format"), text_obj("png"), text_obj("-data"), data.get()}) !=
        TCL_OK) {
      return TCL_ERROR;
    }
    words.emplace_back(Tcl_GetObjResult(interp));
  }
  std::vector<Tcl_Obj*> objv;
  objv.reserve(words.size());
  for (const tcl_ref& word : words) objv.push_back(word.get());
  return Tcl_EvalObjv(interp, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
}
