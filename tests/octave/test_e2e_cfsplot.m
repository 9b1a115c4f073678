% cfsplot draws headless with the gnuplot toolkit: one axes per channel,
% its line holding the section's time and samples, names and units on the
% axes; a PNG comes out of print with gnuplot's own PNG terminal.

%!test
%! graphics_toolkit ('gnuplot');
%! fx = e2e_fixture ();
%! f = [tempname() '.cfs'];
%! png = [tempname() '.png'];
%! fig = figure ('visible', 'off');
%! unwind_protect
%!   e2e_write (f, fx);
%!   d = cfsread (f);
%!   cases = {
%!     {f},                           1, [0 1 2]
%!     {f, 3, [2 0]},                 3, [2 0]
%!     {f, 2, {'Counter'}},           2, 1
%!     {d, 2, 'Temperature'},         2, 2
%!     {cfsread(f, 'channels', [2 1]), 3, 1}, 3, 1
%!   };
%!   for i = 1:rows (cases)
%!     [args, s, chans] = cases{i, :};
%!     label = sprintf ('case %d', i);
%!     h = cfsplot (args{:});
%!     assert (isequal (size (h), [1 numel(chans)]) && all (isaxes (h)), label);
%!     for k = 1:numel (chans)
%!       c = chans(k) + 1;
%!       line = findobj (h(k), 'type', 'line');
%!       assert (numel (line) == 1, label);
%!       assert (isequal (get (line, 'xdata'), d.sections(s).time{c}), label);
%!       assert (isequal (get (line, 'ydata')(:), d.sections(s).data{c}), label);
%!       ch = d.channels(c);
%!       assert_same (get (get (h(k), 'ylabel'), 'string'), sprintf ('%s (%s)', ch.name, ch.yUnits), label);
%!       assert_same (get (get (h(k), 'xlabel'), 'string'), ch.xUnits, label);
%!     end
%!     [~, name, ext] = fileparts (f);
%!     assert_same (get (get (h(1), 'title'), 'string'), sprintf ('%s%s, data section %d', name, ext, s), label);
%!   end
%!   print (fig, png, '-dpngcairo');
%!   info = dir (png);
%!   assert (numel (info) == 1 && info.bytes > 1000, 'no PNG');
%!   for bad = {{f, 4}, {d, 7}, {d, 1, 5}, {f, 1, 'Pressure'}}
%!     err = [];
%!     try
%!       cfsplot (bad{1}{:});
%!     catch err
%!     end
%!     assert (! isempty (err) && strncmp (err.identifier, 'tolvexan:no', 11));
%!   end
%!   % A struct without what cfsread gives (here the section numbers, the
%!   % times or the file's name) is refused as such.
%!   nonumber = d;
%!   nonumber.sections = rmfield (d.sections, 'number');
%!   for bad = {nonumber, rmfield(d, 'file'), setfield(d, 'sections', rmfield (d.sections, 'time')), 42}
%!     err = [];
%!     try
%!       cfsplot (bad{1});
%!     catch err
%!     end
%!     assert (! isempty (err) && strcmp (err.identifier, 'tolvexan:badArgument'));
%!   end
%! unwind_protect_cleanup
%!   close (fig);
%!   delete (f);
%!   if (exist (png, 'file'))
%!     delete (png);
%!   end
%! end_unwind_protect
