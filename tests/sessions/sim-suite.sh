# The session "sim-suite": the suite simulator's CCU announcing its two demo
# sounders every second and reporting their status, the web server's page
# requests, the sonar controller's ping on and off, a processing unit's
# message, and the CCU's sentence 24 that ends Corvane, about 20 s in all.
# Sourced by record.sh and replay.sh (common.sh says how).

session_setup() { without_start_timers; }

session_story() {
  start_helper "$work/ccu.out" "$work/ccu.err" "$sim" ccu --interval 1000 --pu-status 2000
  wait_for "$work/ccu.out" '4001 $ORHYX,13,'
  echo "record.sh: both sounders announced and started; the story begins" >&2
  step 1 page "COMMAND=INITIAL"
  step 1 page "COMMAND=REQUEST,PAGE_DESCRIPTOR=MAIN_WINDOW,SOUNDER_TYPE=2040,SOUNDER_SERIAL=1187"
  step 2 send 14814 '$ORHYX,10458,XJ2040_1187,\n\r'
  step 3 pu-message 11 "Transducer temperature high"
  step 2 page "COMMAND=DOLOG,SOUNDER_TYPE=2040,SOUNDER_SERIAL=1187"
  step 3 send 14814 '$ORHYX,10457,XJ2040_1187,\n\r'
  sleep 3
}
