function varargout = cfs_native_call (varargin)
  % [...] = cfs_native_call (operation, file, ...)
  %
  % Calls the layer's native helper cfs_native (built beside the module
  % from native/) and raises its errors as the layer's own: the same
  % identifier (tolvexan:...) and message, without the prefix with which
  % Octave marks the error of a MEX file.
  %
  % Example:
  %   cfs_native_call ('syncDirectory', 'recording.cfs');
  try
    [varargout{1:nargout}] = cfs_native (varargin{:});
  catch err
    cfs_native_error (err);
  end
end
