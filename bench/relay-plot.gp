# The relay table of scripts/bench.sh as a picture: loss and p99 latency
# against the offered rate, one line per relay. scripts/bench.sh runs it as
#   gnuplot -e "data='relay.dat'; out='relay.png'; heading='...'" bench/relay-plot.gp
# data: one block per relay, blocks apart by two empty lines, each opened by
# a line whose first field is the relay's name in double quotes; then one line
# a rate: offered/s sent/s received/s lost loss% p50µs p99µs cpu-ns-a-datagram.
set terminal pngcairo size 1200,560 font "DejaVu Sans,10"
set output out
set datafile commentschars "#"
set key outside top center horizontal Left reverse maxrows 2
set grid
set xlabel "offered (thousand sentences a second)"
set xrange [0:*]
# Lines at no loss stay visible above the axis, and apart by their points.
set offsets 0, graph 0.03, graph 0.05, graph 0.03
set autoscale yfix
# The run's heading at the foot: the legends take the top.
set label 1 heading at screen 0.5, 0.02 center font ",9"
set multiplot layout 1,2 margins 0.07, 0.98, 0.16, 0.86 spacing 0.08
set ylabel "lost (% of sent)"
plot for [i=0:*] data index i using ($1 / 1000):5 with linespoints lw 2 pt (i + 4) ps 1.3 title columnheader(1)
unset label 1
set ylabel "p99 latency, send to arrival (µs)"
set logscale y
set autoscale y
set offsets 0, graph 0.03, 0, 0
set format y "%.0f"
plot for [i=0:*] data index i using ($1 / 1000):7 with linespoints lw 2 pt (i + 4) ps 1.3 title columnheader(1)
unset multiplot
