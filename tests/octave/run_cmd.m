function r = run_cmd (nout, varargin)
  % Calls tolvexan(varargin{:}) asking for nout outputs and reports what
  % happened: r.outputs (a cell; unset outputs are []), r.made (nout when
  % the call returned every output, -1 when the module made fewer, 0 for a
  % statement call or an error), r.error (the error message, '' if none),
  % r.warning (the last warning, '' if none) and r.printed (text in the
  % command window, warnings excluded).
  r = struct ('outputs', {cell(1, nout)}, 'made', 0, 'error', '', ...
              'warning', '', 'printed', '');
  lastwarn ('');
  wstate = warning ('off', 'backtrace');
  out = cell (1, nout);
  caught = [];
  if (nout == 0)
    r.printed = evalc ('try, tolvexan (varargin{:}); catch caught, end');
  else
    % Named outputs, not a cs-list: Octave then reports outputs the module
    % did not make instead of filling the list with undefined values.
    names = arrayfun (@(k) sprintf ('o__%d', k), 1:nout, 'UniformOutput', false);
    lhs = strjoin (names, ', ');
    r.printed = evalc (['try, [', lhs, '] = tolvexan(varargin{:}); catch caught, end']);
    if (isempty (caught))
      for k = 1:nout
        out{k} = eval (names{k});
      end
    end
  end
  warning (wstate);
  if (isempty (caught))
    r.made = nout;
  elseif (! isempty (regexp (caught.message, 'undefined|value on right hand side', 'once')))
    r.made = -1;
  else
    r.error = caught.message;
  end
  r.warning = lastwarn ();
  % evalc also captures warnings; keep only the module's own printing.
  lines = strsplit (r.printed, "\n", "CollapseDelimiters", false);
  keep = cellfun (@(l) isempty (regexp (l, '^warning: ', 'once')), lines);
  r.printed = strjoin (lines(keep), "\n");
  r.outputs = out;
end
