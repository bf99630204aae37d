#!/bin/sh
# run_with_speech.sh CMD...: runs CMD with a private speech-dispatcher set-up that speaks
# through espeak-ng into libao's null driver, so speech ends without an audio device.
set -e
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
mkdir -p "$T/home" "$T/run" "$T/config/speech-dispatcher"
chmod 700 "$T/run"
echo "default_driver=null" > "$T/home/.libao"
printf 'AudioOutputMethod "libao"\nDefaultModule espeak-ng\nAddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\nDefaultLanguage "en"\n' \
    > "$T/config/speech-dispatcher/speechd.conf"
HOME="$T/home" XDG_RUNTIME_DIR="$T/run" XDG_CONFIG_HOME="$T/config" "$@"
