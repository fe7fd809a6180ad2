#!/usr/bin/env bash
# One run of PipeWire's echo-cancel module in a private, headless daemon (daemon_common.sh).
# The stereo file INPUT (FL the far end, FR the microphone) is played as one stream; the
# canceller's output (FL) and the far end as the module passed it on (FR) are recorded to OUTPUT.
#
# Usage: daemon_run.sh WORK SPA_DIR LIBRARY AEC_ARGS MODULE_ARGS INPUT OUTPUT
#        daemon_run.sh WORK SPA_DIR LIBRARY AEC_ARGS MODULE_ARGS --probe
#   WORK         an empty scratch folder (runtime folder, config and daemon.log go there)
#   SPA_DIR      a folder to search for LIBRARY before the system's SPA plug-in folder
#   LIBRARY      the module's library.name, e.g. aec/libspa-aec-quenbar
#   AEC_ARGS     the aec.args dictionary, e.g. "{ quenbar.mu = 0.3 }"
#   MODULE_ARGS  more of the module's args, e.g. "node.latency = 512/48000", or ""
#   --probe      only start the daemon and wait for the module's nodes
# Exit status: 0 done; 2 the module's nodes never appeared (see WORK/daemon.log); 3 the streams
# or links could not be made; 77 PipeWire's programs are not installed.
set -euo pipefail
source "$(dirname "$0")/daemon_common.sh"
daemon_setup "$1" "$2"
library="$3" aec_args="$4" module_args="$5"
probe=0
if [ "$6" = --probe ]; then probe=1; else input="$6" output="$7"; fi

apc='adapter.auto-port-config = { mode = dsp monitor = false control = false position = preserve }'
cat >"$work/config/pipewire.conf.d/echo-cancel.conf" <<CONF
context.modules = [
    { name = libpipewire-module-echo-cancel
        args = {
            library.name = $library
            aec.args = $aec_args
            $module_args
            audio.rate = 48000   audio.channels = 1   audio.position = [ MONO ]
            capture.props  = { node.name = ec-capture   $apc }
            source.props   = { node.name = ec-source    $apc }
            sink.props     = { node.name = ec-sink      $apc }
            playback.props = { node.name = ec-playback  $apc }
        }
    }
]
CONF

has_output_port() { pw-link -o 2>/dev/null | grep -qx ec-source:capture_MONO; }
test_ports_ready() { [ "$(pw-link -io 2>/dev/null | grep -c "^t-")" = 4 ]; }

daemon_start
if ! daemon_wait_for has_output_port; then
  echo "daemon_run: the echo-cancel module's nodes did not appear; the daemon said:"
  tail -n 20 "$work/daemon.log"
  exit 2
fi
[ "$probe" = 1 ] && exit 0

# The test's own clients at real-time priority too, as a desktop session gives its clients: on
# a busy machine a player or recorder at normal priority misses cycles, and the daemon then
# inserts silence into the streams.
rt=""
if chrt -f 70 true 2>/dev/null; then rt="chrt -f 70"; fi
timeout 100 $rt pw-cat --record --rate 48000 --channels 2 --channel-map FL,FR --format f32 \
  -P "{ node.name = t-rec $apc }" "$output" &
recorder=$!
timeout 100 $rt pw-cat --playback -P "{ node.name = t-play $apc }" "$input" &
player=$!
children="$player $recorder"
if ! daemon_wait_for test_ports_ready; then
  echo "daemon_run: the player's and the recorder's ports did not appear"
  exit 3
fi
pw-link ec-source:capture_MONO t-rec:input_FL   # the canceller's output
pw-link ec-playback:output_MONO t-rec:input_FR  # the far end on the same time base
pw-link t-play:output_FR ec-capture:input_MONO  # the microphone (the player starts here)
pw-link t-play:output_FL ec-sink:playback_MONO  # the far end
status=0
wait "$player" || status=$?
children="$recorder"
if [ "$status" != 0 ]; then echo "daemon_run: the player ended with status $status"; exit 3; fi
sleep 0.3
kill -INT "$recorder"
wait "$recorder" || true  # pw-cat exits 1 on SIGINT; the file is complete
children=""
