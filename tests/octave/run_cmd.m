function r = run_cmd (nout, varargin)
  % Calls tolvexan(varargin{:}) asking for nout outputs and reports what
  % happened: r.outputs (a cell; unset outputs are []), r.made (how many
  % outputs the module made), r.error (the module's error message, '' if
  % none), r.warning (the last warning, '' if none) and r.printed (text in
  % the command window, warnings excluded).
  r = struct ('outputs', {cell(1, nout)}, 'made', 0, 'error', '', ...
              'warning', '', 'printed', '');
  lastwarn ('');
  wstate = warning ('off', 'backtrace');
  out = cell (1, nout);
  made = 0;
  try
    if (nout == 0)
      r.printed = evalc ('tolvexan (varargin{:});');
    else
      r.printed = evalc ('[out{1:nout}] = tolvexan (varargin{:});');
      made = nout;
    end
  catch err
    msg = err.message;
    if (isempty (strfind (msg, 'undefined')))
      r.error = msg;
    else
      % The module made fewer outputs than were asked for.
      made = -1;
    end
  end
  warning (wstate);
  r.warning = lastwarn ();
  % evalc also captures warnings; keep only the module's own printing.
  lines = strsplit (r.printed, "\n");
  keep = cellfun (@(l) isempty (regexp (l, '^warning: ', 'once')), lines);
  r.printed = strjoin (lines(keep), "\n");
  r.outputs = out;
  r.made = made;
end
