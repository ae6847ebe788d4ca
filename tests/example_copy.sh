# Sourced by the test scripts that run the example project from the build
# folder. tools/run-example.sh runs it in place, so the laid-out project may
# hold the outputs of an earlier run: a copy for a test takes the sources
# alone (times kept), so that every run under test starts from nothing.
#
#   copy_example_sources FROM TO
copy_example_sources() {
  cp -a "$1" "$2"
  rm -rf "$2"/*/ogg "$2"/*.qpk "$2"/*.wai "$2"/*.bgi "$2"/*.txt "$2"/sonBinder.lock "$2"/sonBinder.facts
}
